#include "x11_text_insertion.h"

#include "host/support/host_log.h"

#include <QClipboard>
#include <QDebug>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <unistd.h>

namespace tarvex::host {

namespace {

// Turns X errors on our connection into a flag for the duration of a scope.
class ErrorTrap {
public:
    explicit ErrorTrap(::Display* d) : display_(d) {
        XSync(display_, False);
        failed_ = false;
        previous_ = XSetErrorHandler(&ErrorTrap::handler);
    }
    ~ErrorTrap() { XSetErrorHandler(previous_); }
    bool failed() {
        XSync(display_, False);
        return failed_;
    }

private:
    static int handler(::Display*, XErrorEvent*) {
        failed_ = true;
        return 0;
    }
    static inline bool failed_ = false;
    ::Display* display_;
    int (*previous_)(::Display*, XErrorEvent*) = nullptr;
};

}  // namespace

struct X11TextInsertionBackend::Display {
    ::Display* dpy = nullptr;
    ::Window root = 0;
    Atom activeWindow = None;
    Atom wmPid = None;
    bool hasXTest = false;

    ~Display() {
        if (dpy) XCloseDisplay(dpy);
    }

    ::Window currentActiveWindow() const {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        ::Window result = 0;
        ErrorTrap trap(dpy);
        if (XGetWindowProperty(dpy, root, activeWindow, 0, 1, False, XA_WINDOW, &type, &format,
                               &count, &after, &data) == Success &&
            data && format == 32 && count == 1) {
            result = *reinterpret_cast<::Window*>(data);
        }
        if (data) XFree(data);
        return trap.failed() ? 0 : result;
    }

    std::optional<pid_t> pidOf(::Window w) const {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::optional<pid_t> pid;
        ErrorTrap trap(dpy);
        if (XGetWindowProperty(dpy, w, wmPid, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                               &after, &data) == Success &&
            data && format == 32 && count == 1) {
            pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
        }
        if (data) XFree(data);
        if (trap.failed()) return std::nullopt;
        return pid;
    }

    bool isOwn(::Window w) const { return pidOf(w) == getpid(); }

    bool exists(::Window w) const {
        if (!w) return false;
        XWindowAttributes attrs;
        ErrorTrap trap(dpy);
        const Status ok = XGetWindowAttributes(dpy, w, &attrs);
        return !trap.failed() && ok != 0;
    }

    void activate(::Window w) const {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = w;
        ev.xclient.message_type = activeWindow;
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = 2;  // source: pager, which window managers obey
        ev.xclient.data.l[1] = CurrentTime;
        ErrorTrap trap(dpy);
        XSendEvent(dpy, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
        XFlush(dpy);
    }

    void minimise(::Window w) const {
        ErrorTrap trap(dpy);
        XIconifyWindow(dpy, w, DefaultScreen(dpy));
        XFlush(dpy);
    }

    bool sendCtrlV() const {
        const KeyCode ctrl = XKeysymToKeycode(dpy, XK_Control_L);
        const KeyCode v = XKeysymToKeycode(dpy, XK_v);
        if (!ctrl || !v) return false;
        int sent = 0;
        sent += XTestFakeKeyEvent(dpy, ctrl, True, CurrentTime) ? 1 : 0;
        sent += XTestFakeKeyEvent(dpy, v, True, CurrentTime) ? 1 : 0;
        sent += XTestFakeKeyEvent(dpy, v, False, CurrentTime) ? 1 : 0;
        sent += XTestFakeKeyEvent(dpy, ctrl, False, CurrentTime) ? 1 : 0;
        XFlush(dpy);
        return sent == 4;
    }
};

X11TextInsertionBackend::X11TextInsertionBackend() : x_(std::make_unique<Display>()) {
    x_->dpy = XOpenDisplay(nullptr);
    if (!x_->dpy) return;
    x_->root = DefaultRootWindow(x_->dpy);
    x_->activeWindow = XInternAtom(x_->dpy, "_NET_ACTIVE_WINDOW", False);
    x_->wmPid = XInternAtom(x_->dpy, "_NET_WM_PID", False);
    int event = 0, error = 0, major = 0, minor = 0;
    x_->hasXTest = XTestQueryExtension(x_->dpy, &event, &error, &major, &minor);
}

X11TextInsertionBackend::~X11TextInsertionBackend() = default;

bool X11TextInsertionBackend::isAvailable() const {
    return x_->dpy && x_->hasXTest;
}

void X11TextInsertionBackend::ensureForegroundTracking() {
    if (notifier_ || !x_->dpy) return;
    XSelectInput(x_->dpy, x_->root, PropertyChangeMask);
    XFlush(x_->dpy);
    notifier_ = new QSocketNotifier(ConnectionNumber(x_->dpy), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &X11TextInsertionBackend::drainEvents);
    // The window in front now is not remembered: it is usually the terminal that started us,
    // not a place the user chose to paste into. It counts once another window has been in
    // front and it comes back.
    activeAtStart_ = x_->currentActiveWindow();
    // Some window managers leave a destroyed window in the property; its id may come back.
    if (activeAtStart_ && !x_->exists(activeAtStart_)) activeAtStart_ = 0;
}

void X11TextInsertionBackend::drainEvents() {
    bool activeChanged = false;
    while (XPending(x_->dpy) > 0) {
        XEvent ev;
        XNextEvent(x_->dpy, &ev);
        if (ev.type == PropertyNotify && ev.xproperty.atom == x_->activeWindow)
            activeChanged = true;
    }
    if (activeChanged) noteActiveWindow();
}

void X11TextInsertionBackend::noteActiveWindow() {
    const ::Window w = x_->currentActiveWindow();
    if (!frontChanged_) {
        // Window managers rewrite the property, or pass through "none" while mapping a window,
        // without another window coming to the front.
        if (!w || w == activeAtStart_) return;
        frontChanged_ = true;
    }
    if (w && !x_->isOwn(w)) lastForeign_ = w;
}

void X11TextInsertionBackend::pasteText(NativeWindow boundWindow, const std::string& utf8Text,
                                        std::function<void(bool)> done) {
    if (!isAvailable() || utf8Text.empty()) {
        done(false);
        return;
    }
    // Events may be waiting that the notifier has not handed us yet.
    if (notifier_) drainEvents();

    ::Window target = x_->currentActiveWindow();
    // Our own windows never take the paste: with ours in front, the remembered foreign one does.
    if (!target || x_->isOwn(target)) target = lastForeign_;
    if (!target || !x_->exists(target)) {
        qCWarning(lcHost) << "[text_insertion] paste failed: no window to paste into";
        done(false);
        return;
    }

    const QString text = QString::fromUtf8(utf8Text.data(), qsizetype(utf8Text.size()));
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (text.isEmpty() || !clipboard) {
        done(false);
        return;
    }
    clipboard->setText(text, QClipboard::Clipboard);

    if (boundWindow) x_->minimise(static_cast<::Window>(boundWindow));
    x_->activate(target);

    QPointer<X11TextInsertionBackend> self(this);
    QTimer::singleShot(kPasteActivationDelay, this,
                       [self, done] { done(self && self->x_->sendCtrlV()); });
}

}  // namespace tarvex::host
