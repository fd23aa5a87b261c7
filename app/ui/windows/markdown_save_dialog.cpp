#include "markdown_save_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QSaveFile>
#include <QStandardPaths>

namespace tarvex::ui {

std::optional<QString> pickMarkdownSavePathWithDialog(QWidget* parent, const QString& caption,
                                                      const QString& suggestedName) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path = QFileDialog::getSaveFileName(
        parent, caption, QDir(folder).filePath(suggestedName), QStringLiteral("Markdown (*.md)"));
    if (path.isEmpty()) return std::nullopt;
    return path;
}

bool writeTextFile(const QString& path, const QString& text) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

}  // namespace tarvex::ui
