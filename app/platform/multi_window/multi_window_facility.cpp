#include "multi_window_facility.h"

#include "app/support/callback_awaiter.h"
#include "app/support/exception_text.h"
#include "app/support/log_categories.h"

namespace tarvex {

QString WindowController::arguments() const {
    if (!facility_) return {};
    auto d = facility_->describe(id_);
    return d ? d->arguments : QString();
}

bool WindowController::show() const {
    return facility_ && facility_->show(id_);
}

bool WindowController::hide() const {
    return facility_ && facility_->hide(id_);
}

QCoro::Task<Value> WindowController::invokeMethod(QString method, Value argument) const {
    if (!facility_) throw MultiWindowError("multi-window facility is gone");
    co_return co_await facility_->invokeMethod(id_, method, std::move(argument));
}

void WindowController::setMethodHandler(WindowMethodHandler handler) const {
    if (facility_) facility_->setMethodHandler(id_, std::move(handler));
}

MultiWindowFacility::MultiWindowFacility(WindowFactory factory, QObject* parent)
    : QObject(parent), factory_(std::move(factory)) {}

MultiWindowFacility::~MultiWindowFacility() {
    // Instances go first, newest first, so subwindows never outlive the main window's services.
    while (!records_.empty()) {
        auto last = std::prev(records_.end());
        auto owner = std::move(last->second.owner);
        records_.erase(last);
        owner.reset();
    }
}

std::optional<WindowController> MultiWindowFacility::createWindow(const QString& arguments) {
    const WindowId id = nextId_++;
    // The record exists before the factory runs, so the new instance can read its description.
    records_[id].arguments = arguments;
    CreatedWindow created;
    try {
        created = factory_ ? factory_(id, arguments) : CreatedWindow{};
    } catch (...) {
        qCWarning(lcPlatform).noquote() << "[multi_window] creating a window failed: " +
                                               exceptionText(std::current_exception());
        created = {};
    }
    auto it = records_.find(id);
    if (it == records_.end()) return std::nullopt;
    if (!created.window) {
        records_.erase(it);
        return std::nullopt;
    }
    it->second.window = created.window;
    it->second.owner = std::move(created.owner);
    it->second.show = std::move(created.show);
    connect(created.window, &QObject::destroyed, this, [this, id] {
        auto rec = records_.find(id);
        if (rec == records_.end()) return;
        // The owner may be what is destroying the window; release it without deleting twice.
        if (QObject* owner = rec->second.owner.release()) owner->deleteLater();
        records_.erase(rec);
        emit windowDestroyed(id);
    });
    emit windowCreated(id);
    return WindowController(this, id);
}

const MultiWindowFacility::Record* MultiWindowFacility::find(WindowId id) const {
    auto it = records_.find(id);
    return it == records_.end() ? nullptr : &it->second;
}

std::optional<WindowDescription> MultiWindowFacility::describe(WindowId id) const {
    const Record* rec = find(id);
    if (!rec) return std::nullopt;
    return WindowDescription{id, rec->arguments};
}

QList<WindowDescription> MultiWindowFacility::windows() const {
    QList<WindowDescription> out;
    for (const auto& [id, rec] : records_) out.append(WindowDescription{id, rec.arguments});
    return out;
}

std::optional<WindowController> MultiWindowFacility::controller(WindowId id) {
    if (!find(id)) return std::nullopt;
    return WindowController(this, id);
}

QWidget* MultiWindowFacility::window(WindowId id) const {
    const Record* rec = find(id);
    return rec ? rec->window.data() : nullptr;
}

bool MultiWindowFacility::show(WindowId id) {
    const Record* rec = find(id);
    if (!rec || !rec->window) return false;
    if (!rec->show) {
        rec->window->show();
        return true;
    }
    try {
        // A copy: showing runs the window's own code, which may take the record away.
        const std::function<void()> show = rec->show;
        show();
    } catch (...) {
        qCWarning(lcPlatform).noquote()
            << "[multi_window] showing window " + QString::number(id) +
                   " failed: " + exceptionText(std::current_exception());
        return false;
    }
    return true;
}

bool MultiWindowFacility::hide(WindowId id) {
    QWidget* w = window(id);
    if (!w) return false;
    w->hide();
    return true;
}

bool MultiWindowFacility::hasMethodHandler(WindowId id) const {
    const Record* record = find(id);
    return record && bool(record->handler);
}

void MultiWindowFacility::setMethodHandler(WindowId id, WindowMethodHandler handler) {
    auto it = records_.find(id);
    if (it != records_.end()) it->second.handler = std::move(handler);
}

QCoro::Task<Value> MultiWindowFacility::invokeMethod(WindowId target, QString method,
                                                     Value argument) {
    auto check = [this, target]() -> WindowMethodHandler {
        const Record* rec = find(target);
        if (!rec) throw MultiWindowError("no window with id " + std::to_string(target));
        if (!rec->handler)
            throw MultiWindowError("window " + std::to_string(target) + " has no method handler");
        return rec->handler;
    };
    check();
    QPointer<MultiWindowFacility> self(this);
    co_await nextEventLoopTurn();
    if (!self) throw MultiWindowError("multi-window facility is gone");
    // The window may have gone or dropped its handler meanwhile.
    WindowMethodHandler handler = check();
    // The handler gets its own copy, and the caller gets a copy of the result.
    Value copy = argument;
    const Value result = co_await handler(std::move(method), std::move(copy));
    Value resultCopy = result;
    co_return resultCopy;
}

}  // namespace tarvex
