#include "pdf_file_dialog.h"

#include "app/support/log_categories.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

namespace tarvex::ui {

std::optional<PickedFile> pickPdfWithDialog(QWidget* parent, const QString& caption) {
    QFileDialog dialog(parent, caption, QString(), QStringLiteral("PDF (*.pdf)"));
    dialog.setObjectName(QStringLiteral("PdfFileDialog"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The subwindows stay on top of other windows; their dialog must not open behind them.
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    const QString path = dialog.selectedFiles().constFirst();
    PickedFile file;
    file.path = path;
    file.name = QFileInfo(path).fileName();
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) {
        file.bytes = f.readAll();
    } else {
        qCWarning(lcPlatform).noquote()
            << QStringLiteral("[file_picker] reading the file failed: %1").arg(f.errorString());
    }
    return file;
}

}  // namespace tarvex::ui
