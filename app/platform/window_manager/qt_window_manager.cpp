#include "qt_window_manager.h"

#include "app/platform/window_manager/x11_window_state.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <stdexcept>

namespace tarvex {

QtWindowManager::QtWindowManager(QWidget* window, Platform platform)
    : window_(window), platform_(platform) {
    if (window) window->installEventFilter(this);
}

bool QtWindowManager::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_) return false;
    switch (event->type()) {
        case QEvent::Close:
            if (preventClose_) {
                event->ignore();
                if (listener_) listener_(WindowEvent::close);
                return true;
            }
            break;
        case QEvent::Move:
            if (listener_) listener_(WindowEvent::move);
            break;
        case QEvent::Resize:
            if (listener_) listener_(WindowEvent::resize);
            break;
        default:
            break;
    }
    return false;
}

QWidget& QtWindowManager::window() const {
    if (!window_) throw std::runtime_error("window is gone");
    return *window_;
}

void QtWindowManager::setFlag(Qt::WindowType flag, bool on) {
    QWidget& w = window();
    const Qt::WindowFlags flags = on ? (w.windowFlags() | flag) : (w.windowFlags() & ~flag);
    if (flags == w.windowFlags()) return;
    // Changing flags re-creates a visible window hidden; show it again.
    const bool visible = w.isVisible();
    w.setWindowFlags(flags);
    if (visible) w.show();
}

void QtWindowManager::waitUntilReadyToShow(WindowOptions options,
                                           std::function<QCoro::Task<>()> onReady) {
    QPointer<QWidget> target = window_;
    QTimer::singleShot(0, target.data(), [this, target, options, onReady = std::move(onReady)] {
        if (!target) return;
        applyOptions(options);
        if (onReady) onReady();  // runs to completion on its own
    });
}

void QtWindowManager::applyOptions(const WindowOptions& o) {
    QWidget& w = window();
    if (o.titleBarHidden) setFlag(Qt::FramelessWindowHint, true);
    w.setWindowState(w.windowState() &
                     ~(Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized));
    if (o.size.isValid()) w.resize(o.size);
    if (o.center) {
        if (const QScreen* screen = w.screen() ? w.screen() : QGuiApplication::primaryScreen()) {
            QRect frame(QPoint(), w.size());
            frame.moveCenter(screen->availableGeometry().center());
            w.move(frame.topLeft());
        }
    }
    if (o.minimumSize.isValid()) w.setMinimumSize(o.minimumSize);
    if (o.transparentBackground) {
        w.setAttribute(Qt::WA_TranslucentBackground, true);
        w.setAutoFillBackground(false);
    }
    if (o.skipTaskbar) {
        skipTaskbar_ = true;
        if (platform_ == Platform::windows) {
            // Tool windows have no taskbar button on Windows.
            setFlag(Qt::Tool, true);
        } else if (w.isVisible()) {
            x11::setSkipTaskbar(w, true);
        }
    }
}

void QtWindowManager::setAlwaysOnTop(bool onTop) {
    setFlag(Qt::WindowStaysOnTopHint, onTop);
}

QSize QtWindowManager::size() const {
    return window().size();
}

void QtWindowManager::setSize(QSize size) {
    window().resize(size);
}

void QtWindowManager::setMinimumSize(QSize size) {
    window().setMinimumSize(size);
}

void QtWindowManager::setTitle(const QString& title) {
    window().setWindowTitle(title);
}

QString QtWindowManager::title() const {
    return window().windowTitle();
}

bool QtWindowManager::isVisible() const {
    return window().isVisible();
}

QPoint QtWindowManager::position() const {
    return window().pos();
}

void QtWindowManager::setPosition(QPoint topLeft) {
    window().move(topLeft);
}

bool QtWindowManager::isMinimized() const {
    return window().isMinimized();
}

void QtWindowManager::restore() {
    QWidget& w = window();
    w.setWindowState(w.windowState() & ~Qt::WindowMinimized);
}

void QtWindowManager::show() {
    QWidget& w = window();
    // Put in place before mapping, so the window manager never lists the window.
    if (platform_ != Platform::windows && skipTaskbar_ && !w.isVisible())
        x11::setSkipTaskbar(w, true);
    w.show();
    w.raise();
    w.activateWindow();
}

void QtWindowManager::focus() {
    QWidget& w = window();
    w.activateWindow();
    w.setFocus(Qt::ActiveWindowFocusReason);
}

void QtWindowManager::hide() {
    window().hide();
}

void QtWindowManager::startDragging() {
    QWindow* handle = window().windowHandle();
    if (!handle || !handle->startSystemMove())
        throw std::runtime_error("the window system refused a window move");
}

}  // namespace tarvex
