#pragma once

#include "app/platform/channels/value.h"
#include "app/platform/multi_window/multi_window_facility.h"
#include "app/support/one_shot_timer.h"
#include "app/windowing/state_snapshot.h"
#include "app/windowing/subwindow_placement_follower.h"
#include "app/windowing/window_args.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>

#include <qcoro/qcorotask.h>

#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace tarvex {

class AuthTokenStore;
class ConversationHistory;
class HotkeySettingsStore;
class InterviewViewModel;
class LocalizationService;
class ScreenInfo;
class SubwindowCallRouter;
class TtsService;
class TtsSettingsSnapshot;
class TtsSettingsStore;
class UrlOpener;
class VoiceSettingsStore;
class WindowManager;

// What the subwindow manager works with; everything is owned by the main window's service graph
// and outlives the manager.
struct MultiWindowServices {
    MultiWindowFacility* facility = nullptr;
    // The main window's own window: position and size for placement.
    WindowManager* mainWindow = nullptr;
    ScreenInfo* screen = nullptr;
    LocalizationService* localization = nullptr;
    AuthTokenStore* tokens = nullptr;
    VoiceSettingsStore* voiceSettings = nullptr;
    HotkeySettingsStore* hotkeys = nullptr;
    TtsSettingsStore* ttsSettings = nullptr;
    TtsService* tts = nullptr;
    UrlOpener* urlOpener = nullptr;
    // The kept conversations: listed in the state, opened and deleted on the subwindows' calls.
    ConversationHistory* conversations = nullptr;
    // The main window's id in the facility, as the current engine knows it.
    std::function<std::optional<WindowId>()> currentWindowId;
    // Timers and the clock; real ones when empty. Tests inject their own so nothing sleeps.
    std::function<std::unique_ptr<OneShotTimer>()> makeTimer;
    std::function<qint64()> nowMs;
};

// The main window's subwindow manager: one slot per subwindow kind, opening (reusing a hidden
// window of the kind before creating one), prewarming, the state snapshot pushed to every
// subwindow 60 ms after the last change, and the answer window opened (and read aloud) once per
// new answer. Placement beside the main window and the calls subwindows send are its two
// collaborators'. Main window only; UI thread only.
class MultiWindowService : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPushDebounce{60};
    static constexpr std::chrono::milliseconds kPrewarmDelay{120};
    static constexpr std::chrono::milliseconds kPrewarmGap{40};
    static constexpr std::chrono::milliseconds kFollowPause =
        SubwindowPlacementFollower::kFollowPause;
    // How many follow pauses a new window gets to install its call handler (about 3 s).
    static constexpr int kHandlerWaitSteps = 190;
    // The kinds with a slot, in slot order.
    static constexpr auto kSubwindowKinds = tarvex::kSubwindowKinds;

    explicit MultiWindowService(MultiWindowServices services, QObject* parent = nullptr);
    ~MultiWindowService() override;

    // ---- lifecycle ---------------------------------------------------------------------------
    QCoro::Task<> initForCurrentEngine();
    void attachViewModel(InterviewViewModel* model);
    void detachViewModel();
    const std::optional<QString>& mainWindowId() const { return mainWindowId_; }
    InterviewViewModel* viewModel() const;

    // ---- opening and closing -----------------------------------------------------------------
    // Shows the kind's window (the one already there, else a new one), focused and in its place
    // beside the main window, then pushes the state. The main kind opens nothing.
    QCoro::Task<> open(WindowKind kind);
    QCoro::Task<> openSettings();
    QCoro::Task<> openHistory();
    QCoro::Task<> openVoiceSettings();
    QCoro::Task<> openTtsSettings();
    QCoro::Task<> openHotkeysSettings();
    QCoro::Task<> openProfile();
    QCoro::Task<> openPromptSources();
    QCoro::Task<> openAnswer(bool pushAfter = true);
    QCoro::Task<> closeAllSubwindows();
    // Closes the speech output window when one exists; whether it did.
    QCoro::Task<bool> closeIfOpen();
    QCoro::Task<> broadcastUiLanguage(QString language);
    // "microphone", "screen" or "accessibility": the system's privacy settings page, where the
    // platform has one; elsewhere nothing opens.
    QCoro::Task<> openSystemSettings(QString section);
    QString windowTitle(WindowKind kind) const;
    const std::set<WindowKind>& openKinds() const { return openKinds_; }
    // The kind's subwindow reported that it hid itself.
    void markHidden(WindowKind kind) { openKinds_.erase(kind); }
    std::optional<WindowController> controller(WindowKind kind) const;

    // ---- state -------------------------------------------------------------------------------
    // "{}" without a model.
    QString stateJson();
    void schedulePush();
    QCoro::Task<> pushStateToWindows();

    // ---- placement ---------------------------------------------------------------------------
    void onMainWindowBoundsChanged() { placement_->onMainWindowBoundsChanged(); }
    std::optional<QPointF> attachedOffset(WindowKind kind) const {
        return placement_->attachedOffset(kind);
    }
    SubwindowPlacementFollower& placement() { return *placement_; }

    // ---- calls from subwindows ---------------------------------------------------------------
    // The result of a call the main window does not handle itself; nothing without a model.
    QCoro::Task<Value> handleCallFromOtherWindow(QString method, Value argument);

private:
    // Opens or focuses the kind's window and keeps it in the slot.
    QCoro::Task<> openInSlot(WindowKind kind);
    QCoro::Task<std::optional<WindowController>> openOrFocus(WindowKind kind, QString title,
                                                             bool show = true);
    QCoro::Task<bool> prepareWindow(WindowController controller, WindowKind kind, bool show,
                                    QString title);
    QCoro::Task<> closeAndClear(WindowKind kind);
    void schedulePrewarmSubwindows();
    QCoro::Task<> prewarmSubwindows();
    QCoro::Task<> sleep(std::chrono::milliseconds delay);
    // Sends one call to a subwindow; a failure is logged and gives nothing.
    QCoro::Task<Value> tell(WindowController controller, const char* method, Value argument = {});
    QCoro::Task<> sendPosition(WindowController controller, QPointF position);
    std::optional<WindowController>& slot(WindowKind kind);
    StateSources stateSources() const;
    QString currentAnswer() const;

    MultiWindowServices services_;
    std::optional<QString> mainWindowId_;
    std::array<std::optional<WindowController>, kSubwindowKinds.size()> slots_;
    QString lastPushedAnswer_;
    // The last push showed text still arriving: the window has opened for that answer already.
    bool answerStreamOpened_ = false;
    QString lastSpokenAnswer_;
    std::set<WindowKind> openKinds_;
    std::unique_ptr<OneShotTimer> prewarmTimer_;
    bool prewarmScheduled_ = false;
    std::unique_ptr<OneShotTimer> pushTimer_;
    // Numbers the snapshots in the order they are built, and per slot the newest one sent, so a
    // push that is overtaken never sends its older state after a newer one.
    quint64 builtGeneration_ = 0;
    std::array<quint64, kSubwindowKinds.size()> sentGeneration_{};
    QPointer<InterviewViewModel> viewModel_;
    QMetaObject::Connection modelConnection_;
    QMetaObject::Connection signInExpiredConnection_;
    QMetaObject::Connection authSubscription_;
    StateSnapshotEncoder encoder_;
    std::unique_ptr<SubwindowPlacementFollower> placement_;
    std::unique_ptr<SubwindowCallRouter> router_;
};

}  // namespace tarvex
