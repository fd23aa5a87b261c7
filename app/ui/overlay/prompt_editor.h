#pragma once

#include <QFrame>

class QLabel;
class QPlainTextEdit;

namespace tarvex::ui {

class TinyActionButton;

// The custom prompt panel: its title, the "Sources" button and the open/collapse button in a
// row and, while open, a text field of up to three visible lines.
class PromptEditor : public QFrame {
    Q_OBJECT
public:
    static constexpr int kToggleWidth = 104;
    static constexpr int kVisibleLines = 3;

    explicit PromptEditor(QWidget* parent = nullptr);

    struct Texts {
        QString title;
        QString sources;
        QString collapse;
        QString open;
        QString hint;
    };
    void setTexts(const Texts& texts);
    void setOpen(bool open);
    bool isOpen() const { return open_; }

    // Replaces the text unless the field has the keyboard focus; true when it was replaced.
    bool syncText(const QString& text);
    QString text() const;

    QPlainTextEdit* field() const { return field_; }
    TinyActionButton* sourcesButton() const { return sources_; }
    TinyActionButton* toggleButton() const { return toggle_; }

signals:
    void toggleRequested();
    void sourcesRequested();
    // Only the user's edits, never a sync.
    void textEdited(const QString& text);

private:
    void refreshToggle();

    QLabel* title_;
    TinyActionButton* sources_;
    TinyActionButton* toggle_;
    QPlainTextEdit* field_;
    Texts texts_;
    bool open_ = true;
    bool syncing_ = false;
};

}  // namespace tarvex::ui
