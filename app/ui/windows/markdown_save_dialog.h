#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace tarvex::ui {

// The system's save dialog for one Markdown file, starting at the user's documents with the
// suggested name; the chosen path, nothing when cancelled.
std::optional<QString> pickMarkdownSavePathWithDialog(QWidget* parent, const QString& caption,
                                                      const QString& suggestedName);

// Writes the text as UTF-8, replacing the file only once all of it is written; whether it was.
bool writeTextFile(const QString& path, const QString& text);

}  // namespace tarvex::ui
