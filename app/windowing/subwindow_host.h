#pragma once

#include "app/localization/app_language.h"
#include "app/platform/channels/value.h"
#include "app/platform/multi_window/multi_window_facility.h"
#include "app/windowing/main_window_calls.h"
#include "app/windowing/state_view.h"
#include "app/windowing/window_args.h"

#include <QObject>
#include <QPoint>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace tarvex {

class LocalizationService;
class WindowManager;
enum class WindowEvent;

// What a subwindow's side of the window calls works with; all of it belongs to the window's
// instance.
struct SubwindowHostServices {
    LocalizationService* localization = nullptr;
    WindowManager* window = nullptr;
    MultiWindowFacility* facility = nullptr;
    // This window's own id in the facility.
    std::optional<WindowId> ownId;
};

// A subwindow's side of the calls between windows: it keeps the latest state the main window
// pushed, carries out the main window's window commands and reports hiding and the user's moves
// back. What the screen must show or do is told through the signals. A failure here is logged
// and dropped: a call that cannot be made is skipped, a command that cannot be carried out still
// answers "ok", a state that cannot be read leaves the previous one.
class SubwindowHost : public QObject {
    Q_OBJECT
public:
    // How many of the main window's latest placements a late move report is checked against.
    static constexpr std::size_t kPlacementsKept = 16;

    SubwindowHost(SubwindowHostServices services, WindowArgs args, QObject* parent = nullptr);
    ~SubwindowHost() override;

    // The start-up: controller, move listener, method handler, title, first state.
    QCoro::Task<> init();
    // The main window's commands, answered as the vocabulary says.
    QCoro::Task<Value> handleCall(QString method, Value argument);
    // Hides this window and tells the main window.
    QCoro::Task<> hideThis();
    // Tells the main window where the user put this window (none of its own placements).
    QCoro::Task<> reportMove();
    // Hands the pointer to the window system's move loop.
    void startDragging();
    // Switches this window's language, then tells the main window.
    QCoro::Task<> chooseLanguage(AppLanguage language);
    QCoro::Task<> openHotkeysSettings();
    QCoro::Task<> openVoiceSettings();

    const StateView& state() const { return state_; }
    const WindowArgs& windowArgs() const { return args_; }
    const MainWindowCalls& calls() const { return calls_; }
    bool hasMainWindow() const { return calls_.hasMainWindow(); }
    std::optional<WindowController> controller() const { return controller_; }

signals:
    // After the state was replaced by a snapshot.
    void stateReplaced(const tarvex::StateView& state);
    // The main window brought this window to the front; the screen takes the keyboard.
    void focusRequested();
    // The card is to take its hidden pose at once, before the window is shown.
    void showAnimationPrepared();
    // The card is to animate from its hidden pose to its shown one.
    void showAnimationPlayed();

private:
    bool replaceState(const QString& json);
    void setTitle(const QString& title);
    void onWindowEvent(WindowEvent event);
    QCoro::Task<> callMain(const char* tag, QCoro::Task<Value> call);

    SubwindowHostServices services_;
    WindowArgs args_;
    MainWindowCalls calls_;
    std::optional<WindowController> controller_;
    StateView state_;
    bool listening_ = false;
    // Positions the main window gave this window since the user last moved it.
    std::vector<QPoint> placedAt_;
};

}  // namespace tarvex
