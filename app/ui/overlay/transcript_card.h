#pragma once

#include "app/ui/overlay/transcript_entry.h"

#include <QFrame>
#include <QPointer>
#include <QPropertyAnimation>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace tarvex::ui {

class AdditionalQuestionInput;
class ScreenshotPreview;
class TranscriptLineView;

// The live transcript: a header with the item count, a 190-pixel region holding the scrolling
// list (or "…"), the attached capture when there is one, and the follow-up field. The list
// follows its end whenever the transcript's scroll token changes.
class TranscriptCard : public QFrame {
    Q_OBJECT
public:
    static constexpr int kRegionHeight = 190;
    static constexpr int kScrollAnimationMs = 180;

    explicit TranscriptCard(QWidget* parent = nullptr);

    struct Texts {
        QString title;  // shown in upper case
        QString interviewer;
        QString you;
        QString followUpPlaceholder;
        QString screenshotOpen;
        QString screenshotNote;
    };
    void setTexts(const Texts& texts);
    void setEntries(std::vector<TranscriptEntry> entries);
    void setCapture(const QByteArray& png);

    const std::vector<TranscriptEntry>& entries() const { return entries_; }
    QString countText() const;
    bool showsEmptyMark() const;
    QString storedScrollToken() const { return token_; }
    QScrollArea* list() const { return scroll_; }
    ScreenshotPreview* preview() const { return preview_; }
    AdditionalQuestionInput* followUp() const { return followUp_; }
    // The text a line shows for a speaker value.
    QString speakerLabel(const QString& speaker) const;
    // How many entries `after` has lost at the front of `before`, the rest of which it still
    // starts with (the oldest lines of a full transcript go as new ones come); 0 for any other
    // change.
    static size_t droppedFromFront(const std::vector<TranscriptEntry>& before,
                                   const std::vector<TranscriptEntry>& after);

signals:
    void openCaptureRequested();
    void removeCaptureRequested();
    void followUpEdited(const QString& text);
    void followUpSubmitted();
    // After each scroll to the end has been carried out.
    void scrolledToEnd(bool jump);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void scheduleScrollToBottom(bool jump);
    void scrollToBottom(bool jump);
    void refreshLine(int index);

    Texts texts_;
    std::vector<TranscriptEntry> entries_;
    QString token_;
    bool everShown_ = false;
    // Set by a scroll to the end until the user moves the list or a new scroll is scheduled.
    bool followEnd_ = false;
    QLabel* title_;
    QLabel* count_;
    QScrollArea* scroll_;
    QWidget* listBody_;
    QVBoxLayout* listLayout_;
    std::vector<TranscriptLineView*> lines_;
    QLabel* empty_;
    ScreenshotPreview* preview_;
    AdditionalQuestionInput* followUp_;
    QPropertyAnimation scrollAnimation_;
};

}  // namespace tarvex::ui
