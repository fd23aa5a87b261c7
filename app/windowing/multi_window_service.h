#pragma once

#include "app/platform/channels/value.h"
#include "app/platform/multi_window/multi_window_facility.h"
#include "app/support/one_shot_timer.h"
#include "app/windowing/state_snapshot.h"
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
class HotkeySettingsStore;
class InterviewViewModel;
class LocalizationService;
class ScreenInfo;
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
    // The main window's id in the facility, as the current engine knows it.
    std::function<std::optional<WindowId>()> currentWindowId;
    // Timers and the clock; real ones when empty. Tests inject their own so nothing sleeps.
    std::function<std::unique_ptr<OneShotTimer>()> makeTimer;
    std::function<qint64()> nowMs;
};

// The main window's subwindow manager: one slot per subwindow kind, opening (reusing a hidden
// window of the kind before creating one), prewarming, the state snapshot pushed to every
// subwindow 60 ms after the last change, the answer window opened (and read aloud) once per new
// answer, placement beside the main window, and the calls subwindows send. Main window only; UI
// thread only.
class MultiWindowService : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPushDebounce{60};
    static constexpr std::chrono::milliseconds kPrewarmDelay{120};
    static constexpr std::chrono::milliseconds kPrewarmGap{40};
    static constexpr std::chrono::milliseconds kFollowPause{16};
    // How many follow pauses a new window gets to install its call handler (about 3 s).
    static constexpr int kHandlerWaitSteps = 190;
    static constexpr qint64 kVisibleFrameCacheMs = 900;
    // The kinds with a slot, in slot order.
    static constexpr std::array<WindowKind, 8> kSubwindowKinds = {
        WindowKind::settings,      WindowKind::history,         WindowKind::answer,
        WindowKind::voiceSettings, WindowKind::ttsSettings,     WindowKind::hotkeysSettings,
        WindowKind::profile,       WindowKind::promptSources,
    };

    explicit MultiWindowService(MultiWindowServices services, QObject* parent = nullptr);
    ~MultiWindowService() override;

    // ---- lifecycle ---------------------------------------------------------------------------
    QCoro::Task<> initForCurrentEngine();
    void attachViewModel(InterviewViewModel* model);
    void detachViewModel();
    const std::optional<QString>& mainWindowId() const { return mainWindowId_; }
    InterviewViewModel* viewModel() const;

    // ---- opening and closing -----------------------------------------------------------------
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
    std::optional<WindowController> controller(WindowKind kind) const;

    // ---- state -------------------------------------------------------------------------------
    // "{}" without a model.
    QString stateJson();
    void schedulePush();
    QCoro::Task<> pushStateToWindows();

    // ---- placement ---------------------------------------------------------------------------
    void onMainWindowBoundsChanged();
    std::optional<QRectF> visibleFrame();
    std::optional<QPointF> attachedOffset(WindowKind kind) const;
    // Runs after every follow pass (tests watch the loop through it).
    std::function<void()> onFollowPass;

    // ---- calls from subwindows ---------------------------------------------------------------
    // The result of a call the main window does not handle itself; nothing without a model.
    QCoro::Task<Value> handleCallFromOtherWindow(QString method, Value argument);

private:
    QCoro::Task<> open(WindowKind kind);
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
    std::optional<WindowController>& slot(WindowKind kind);
    StateSources stateSources() const;

    // Placement.
    QCoro::Task<> ensureAttachedInitialPosition(WindowKind kind, WindowController controller);
    QCoro::Task<> followAttachedWindowFromMain(WindowKind kind, WindowController controller,
                                               QPointF mainPosition,
                                               std::optional<QRectF> area);
    QCoro::Task<> runFollowLoop();
    QCoro::Task<> followPass();
    QPointF mainPosition() const;
    Value onSubwindowMoved(const Value& argument);

    // Calls.
    QCoro::Task<Value> handleTtsCall(const QString& method, const Value& argument);
    QCoro::Task<Value> handlePromptSourcesCall(const QString& method, const Value& argument);
    QString currentAnswer() const;
    // Starts reading the text aloud and returns at once.
    void readAloud(QString text, TtsSettingsSnapshot settings);

    MultiWindowServices services_;
    std::optional<QString> mainWindowId_;
    std::array<std::optional<WindowController>, 8> slots_;
    QString lastPushedAnswer_;
    std::map<WindowKind, QPointF> attachedOffsets_;
    std::set<WindowKind> openKinds_;
    std::unique_ptr<OneShotTimer> prewarmTimer_;
    bool prewarmScheduled_ = false;
    bool followRunning_ = false;
    bool followPending_ = false;
    std::optional<QRectF> visibleFrameCache_;
    std::optional<qint64> visibleFrameAt_;
    std::unique_ptr<OneShotTimer> pushTimer_;
    // Numbers the snapshots in the order they are built, and per slot the newest one sent, so a
    // push that is overtaken never sends its older state after a newer one.
    quint64 builtGeneration_ = 0;
    std::array<quint64, 8> sentGeneration_{};
    QPointer<InterviewViewModel> viewModel_;
    QMetaObject::Connection modelConnection_;
    QMetaObject::Connection signInExpiredConnection_;
    QMetaObject::Connection authSubscription_;
    StateSnapshotEncoder encoder_;
};

}  // namespace tarvex
