#pragma once

#include "app/desktop/desktop_shortcuts.h"
#include "app/windowing/main_window_call_handler.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <memory>

namespace tarvex {

class ServiceGraph;

// Runs the main window's services: attaches the session to the subwindow manager, starts the
// services in order right after the current event, answers the window's own events (close hides,
// moves and resizes move the subwindows along) and installs the handler for subwindows' calls.
class MainWindowBootstrap : public QObject {
    Q_OBJECT
public:
    explicit MainWindowBootstrap(ServiceGraph& graph, QObject* parent = nullptr);
    // Stops listening to the window and detaches the session.
    ~MainWindowBootstrap() override;

    // The attachment at once, the start sequence scheduled once.
    void start();
    bool started() const { return started_; }
    // Stops and starts the hotkeys after a binding changed; set once they have started.
    std::function<QCoro::Task<>()> restartHotkeys;
    ServiceGraph& services() const { return graph_; }
    // What the hotkeys and the tray act on.
    ShortcutTargets shortcutTargets() const;

signals:
    // The call handler is installed: subwindows can reach the main window.
    void ready();

private:
    QCoro::Task<> runStartSequence();

    ServiceGraph& graph_;
    bool startScheduled_ = false;
    bool attached_ = false;
    bool started_ = false;
    std::shared_ptr<MainWindowCallHandler> handler_;
};

}  // namespace tarvex
