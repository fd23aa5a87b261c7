#pragma once

#include "app/platform/multi_window/multi_window_facility.h"
#include "app/windowing/window_kind.h"

#include <QObject>
#include <QPointF>
#include <QRectF>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>

namespace tarvex {

class ScreenInfo;
class WindowManager;

// Keeps the subwindows beside the main window: each kind's offset from the main window's
// top-left corner (its default place until the user moves it), the window put there when it is
// prepared, and every shown one moved along when the main window moves. A burst of moves makes
// one pass and at most one more. Main window only; UI thread only.
class SubwindowPlacementFollower : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kFollowPause{16};
    static constexpr qint64 kVisibleFrameCacheMs = 900;

    struct Services {
        // The main window's own window: position and size.
        WindowManager* mainWindow = nullptr;
        ScreenInfo* screen = nullptr;
        std::function<qint64()> nowMs;
        // Waits (the owner's timers, so tests decide when the time is over).
        std::function<QCoro::Task<>(std::chrono::milliseconds)> sleep;
        // The kind's window when it is on screen.
        std::function<std::optional<WindowController>(WindowKind)> shownWindow;
        // Tells a window where to go; a failure is the sender's to log.
        std::function<QCoro::Task<>(WindowController, QPointF)> moveWindow;
    };

    explicit SubwindowPlacementFollower(Services services, QObject* parent = nullptr);

    // Puts a window just prepared at its kind's place beside the main window.
    QCoro::Task<> ensureAttachedInitialPosition(WindowKind kind, WindowController controller);
    // Starts a follow pass, or asks the running one for one more.
    void onMainWindowBoundsChanged();
    // The user moved a subwindow: its place relative to the main window is kept from now on.
    void adoptUserMove(WindowKind kind, QPointF position);
    // Forgets a pending pass; a running one ends after its current window.
    void stop();

    // The primary display's work area, read again at most every kVisibleFrameCacheMs.
    std::optional<QRectF> visibleFrame();
    std::optional<QPointF> attachedOffset(WindowKind kind) const;
    // Runs after every follow pass (tests watch the loop through it).
    std::function<void()> onFollowPass;

private:
    QCoro::Task<> followAttachedWindowFromMain(WindowKind kind, WindowController controller,
                                               QPointF mainPosition, std::optional<QRectF> area);
    QCoro::Task<> runFollowLoop();
    QCoro::Task<> followPass();
    QPointF mainPosition() const;

    Services services_;
    std::map<WindowKind, QPointF> attachedOffsets_;
    bool followRunning_ = false;
    bool followPending_ = false;
    std::optional<QRectF> visibleFrameCache_;
    std::optional<qint64> visibleFrameAt_;
};

}  // namespace tarvex
