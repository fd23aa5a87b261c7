#pragma once

#include <QFrame>

class QAbstractButton;
class QLineEdit;

namespace tarvex::ui {

class SubmitPill;

// The follow-up question row under the transcript: a chat icon, a borderless one-line field and
// a "↵" pill that is live only while the trimmed text is not empty. Enter submits whatever the
// text.
class AdditionalQuestionInput : public QFrame {
    Q_OBJECT
public:
    explicit AdditionalQuestionInput(QWidget* parent = nullptr);

    void setPlaceholder(const QString& text);
    // Replaces the text unless the field has the keyboard focus; true when it was replaced.
    bool syncText(const QString& text);
    QString text() const;
    QLineEdit* field() const { return field_; }
    QAbstractButton* submitPill() const;
    bool isPillActive() const;

signals:
    // Only the user's edits, never a sync.
    void textEdited(const QString& text);
    void submitted();

private:
    void refreshPill();

    QLineEdit* field_;
    SubmitPill* pill_;
};

}  // namespace tarvex::ui
