#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class QWidget;

namespace tarvex::ui {

// A file the user picked: its name, its path and, when it could be read, its contents.
struct PickedFile {
    QString name;
    QString path;
    QByteArray bytes;
};

// The system's file dialog for one PDF file, its contents loaded; nothing when cancelled.
std::optional<PickedFile> pickPdfWithDialog(QWidget* parent, const QString& caption);

}  // namespace tarvex::ui
