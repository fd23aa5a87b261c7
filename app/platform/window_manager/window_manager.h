#pragma once

#include <QPoint>
#include <QSize>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace tarvex {

// What a window gets before it is first shown.
struct WindowOptions {
    QSize size;
    QSize minimumSize;
    bool center = true;
    bool transparentBackground = true;
    bool skipTaskbar = true;
    bool titleBarHidden = true;

    friend bool operator==(const WindowOptions&, const WindowOptions&) = default;
};

// What happens to a window that its owner may want to react to.
enum class WindowEvent { close, move, resize };

// One window instance's own top-level window. Operations may throw on a
// platform failure; callers decide what to ignore.
class WindowManager {
public:
    virtual ~WindowManager() = default;

    virtual void ensureInitialized() = 0;
    // Applies the options (hide the title bar; leave full screen, un-maximise,
    // restore; size; centre; minimum size; transparent background; skip the
    // taskbar) once the window is ready, then runs `onReady`. Returns at once.
    virtual void waitUntilReadyToShow(WindowOptions options,
                                      std::function<QCoro::Task<>()> onReady) = 0;
    virtual void setAlwaysOnTop(bool onTop) = 0;
    virtual QSize size() const = 0;
    virtual void setSize(QSize size) = 0;
    virtual void setMinimumSize(QSize size) = 0;
    virtual bool isVisible() const = 0;
    // The title the system shows for the window (task switcher, window list).
    virtual void setTitle(const QString& title) = 0;
    virtual QString title() const = 0;
    virtual QPoint position() const = 0;
    virtual void setPosition(QPoint topLeft) = 0;
    virtual bool isMinimized() const = 0;
    virtual void restore() = 0;
    // Shows the window and activates it.
    virtual void show() = 0;
    virtual void focus() = 0;
    virtual void hide() = 0;
    // Hands the window to the system's move loop while a mouse button is held.
    virtual void startDragging() = 0;
    // With closing prevented, the close button only reports a close event.
    virtual void setPreventClose(bool prevent) = 0;
    // One listener; an empty one removes it.
    virtual void setEventListener(std::function<void(WindowEvent)> listener) = 0;
};

}  // namespace tarvex
