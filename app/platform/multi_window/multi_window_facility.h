#pragma once

#include "app/platform/channels/value.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

namespace tarvex {

using WindowId = qint64;

// What a window was created with.
struct WindowDescription {
    WindowId id = 0;
    QString arguments;
};

// Answers inter-window calls addressed to one window.
using WindowMethodHandler = std::function<QCoro::Task<Value>(QString method, Value argument)>;

// A call that cannot reach its target window or finds no handler there.
class MultiWindowError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class MultiWindowFacility;

// The facility's handle of one window.
class WindowController {
public:
    WindowController(MultiWindowFacility* facility, WindowId id) : facility_(facility), id_(id) {}

    WindowId id() const { return id_; }
    QString arguments() const;
    bool show() const;
    bool hide() const;
    QCoro::Task<Value> invokeMethod(QString method, Value argument = {}) const;
    void setMethodHandler(WindowMethodHandler handler) const;

private:
    QPointer<MultiWindowFacility> facility_;
    WindowId id_;
};

// The program's top-level windows, one window instance each: numbering (the
// first window, the main one, is 0), argument text, creation hidden at launch,
// listing, and calls between windows. A call and its result are copied and
// delivered through the event loop, so windows never share state.
class MultiWindowFacility : public QObject {
    Q_OBJECT
public:
    // What a factory made for a new window: its top-level widget and the object
    // that owns the window instance (destroyed with the facility).
    struct CreatedWindow {
        QWidget* window = nullptr;
        std::unique_ptr<QObject> owner;
        // How the window's own window manager shows it, with the states it keeps on the native
        // window (no taskbar button); a plain show of the widget when empty. May throw.
        std::function<void()> show = {};
    };
    using WindowFactory = std::function<CreatedWindow(WindowId id, const QString& arguments)>;

    explicit MultiWindowFacility(WindowFactory factory, QObject* parent = nullptr);
    ~MultiWindowFacility() override;

    // Creates a window (hidden) and starts its instance; nothing when the factory fails.
    std::optional<WindowController> createWindow(const QString& arguments);

    std::optional<WindowDescription> describe(WindowId id) const;
    QList<WindowDescription> windows() const;
    std::optional<WindowController> controller(WindowId id);
    QWidget* window(WindowId id) const;

    bool show(WindowId id);
    bool hide(WindowId id);

    // One handler per window; a new one replaces the old.
    void setMethodHandler(WindowId id, WindowMethodHandler handler);
    // Whether the window exists and its screens have installed their handler.
    bool hasMethodHandler(WindowId id) const;
    // Throws MultiWindowError when the window is missing or has no handler;
    // errors thrown by the handler reach the caller.
    QCoro::Task<Value> invokeMethod(WindowId target, QString method, Value argument);

signals:
    void windowCreated(qint64 id);
    void windowDestroyed(qint64 id);

private:
    struct Record {
        QString arguments;
        QPointer<QWidget> window;
        WindowMethodHandler handler;
        std::unique_ptr<QObject> owner;
        std::function<void()> show;
    };
    const Record* find(WindowId id) const;

    WindowFactory factory_;
    std::map<WindowId, Record> records_;
    WindowId nextId_ = 0;
};

}  // namespace tarvex
