#pragma once

#include "app/support/best_effort.h"
#include "app/support/one_shot_timer.h"
#include "app/ui/overlay/overlay_window_sizer.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QAbstractButton;
class QLabel;
class QScrollArea;

namespace tarvex {
class AuthService;
class AuthTokenStore;
class InterviewViewModel;
class LocalizationService;
class MultiWindowService;
class WindowManager;
}  // namespace tarvex

namespace tarvex::theme {
class GlassCard;
}

namespace tarvex::ui {

class ActionButton;
class FixedBox;
class GetAnswerButton;
class Header;
class Notice;
class PromptEditor;
class RevealBox;
class TinyActionButton;
class TranscriptCard;

// What the overlay reads and calls; all of it belongs to the main window and outlives the page.
struct OverlayServices {
    InterviewViewModel* model = nullptr;
    AuthService* auth = nullptr;
    // Signing in or out from anywhere (deep link, profile window) shows at once.
    AuthTokenStore* tokens = nullptr;
    MultiWindowService* windows = nullptr;
    LocalizationService* localization = nullptr;
    // The main window's own window: drag, hide, size.
    WindowManager* window = nullptr;
    // Where copied text goes (the window's clipboard); nothing is copied when empty.
    std::function<void(const QString&)> copyToClipboard;
    // Real timers when empty.
    std::function<std::unique_ptr<OneShotTimer>()> makeTimer;
    // Whether the desktop has a tray that can bring a hidden window back; taken as yes when empty.
    std::function<bool()> trayAvailable;
    // Ends the program the way the tray's Quit does.
    std::function<QCoro::Task<>()> quit;
};

// The main window's whole content: start and stop, the live transcript, answers, the custom prompt
// and the way to every subwindow. It keeps no product state: it shows the session's state on every
// change and turns each control into a call on the session, the sign-in or the subwindow manager.
class OverlayPage : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPromptDebounce{180};
    static constexpr int kInnerMargin = 10;

    explicit OverlayPage(OverlayServices services, QWidget* parent = nullptr);
    ~OverlayPage() override;

    // Shows the session's current state; runs after every change of the session or the language.
    void rebuild();
    // Stops everything, closes the subwindows and hides the window (close button, Esc, Ctrl+W).
    // Without a tray a hidden window could not be brought back: the program quits instead.
    QCoro::Task<> handleEscapeOrClose();
    // Height of the content column as laid out for the current width.
    int contentHeight() const;

    // The building blocks, for the window's own tests and screenshots.
    Header* header() const { return header_; }
    PromptEditor* promptEditor() const { return promptEditor_; }
    RevealBox* promptArea() const { return promptArea_; }
    Notice* signInNotice() const { return signInNotice_; }
    TinyActionButton* signInButton() const { return signInButton_; }
    RevealBox* getAnswerArea() const { return getAnswerArea_; }
    GetAnswerButton* getAnswerButton() const { return getAnswerButton_; }
    ActionButton* primaryButton() const { return primaryButton_; }
    QLabel* statusLine() const { return statusLine_; }
    Notice* errorNotice() const { return errorNotice_; }
    QAbstractButton* copyButton() const { return copyButton_; }
    TranscriptCard* transcriptCard() const { return transcriptCard_; }
    TinyActionButton* historyButton() const { return historyButton_; }
    QLabel* dictationLabel() const { return dictationLabel_; }
    FixedBox* dictationBox() const { return dictationBox_; }
    const OverlayWindowSizer& sizer() const { return sizer_; }

signals:
    // After each window size the page applied.
    void windowResized(QSize size);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    void connectControls();
    void applyTexts();
    void onPromptEdited(const QString& text);
    void scheduleAutoSize();
    void autoSize();
    void copyToClipboard(const QString& text);
    void startWindowDrag();
    QCoro::Task<> onPrimaryPressed();
    // Opens the answer window first, then asks: the get-hint button and the follow-up share this.
    QCoro::Task<> openAnswerThenAsk(std::function<void(InterviewViewModel&)> ask);
    QCoro::Task<> onSignInPressed();
    QString t(const char* key) const;

    OverlayServices services_;
    bool promptOpen_ = true;
    std::unique_ptr<OneShotTimer> promptTimer_;
    OverlayWindowSizer sizer_;
    bool autoSizeScheduled_ = false;
    BestEffortSeries minimumSizeSteps_{"overlay.minimum_size"};
    BestEffortSeries resizeSteps_{"overlay.resize"};
    bool everShown_ = false;

    theme::GlassCard* card_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    Header* header_ = nullptr;
    PromptEditor* promptEditor_ = nullptr;
    RevealBox* promptArea_ = nullptr;
    Notice* signInNotice_ = nullptr;
    TinyActionButton* signInButton_ = nullptr;
    GetAnswerButton* getAnswerButton_ = nullptr;
    RevealBox* getAnswerArea_ = nullptr;
    ActionButton* primaryButton_ = nullptr;
    QLabel* statusLine_ = nullptr;
    Notice* errorNotice_ = nullptr;
    QAbstractButton* copyButton_ = nullptr;
    TranscriptCard* transcriptCard_ = nullptr;
    TinyActionButton* historyButton_ = nullptr;
    QLabel* dictationLabel_ = nullptr;
    FixedBox* dictationBox_ = nullptr;
};

}  // namespace tarvex::ui
