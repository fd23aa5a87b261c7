// Placement of subwindows beside the main window: initial positions, following the main window
// and adopting the user's own moves.
#include "app/platform/screen/screen_info.h"
#include "app/platform/window_manager/window_manager.h"
#include "app/support/exception_text.h"
#include "app/support/log_categories.h"
#include "app/windowing/multi_window_service.h"
#include "app/windowing/subwindow_placement.h"
#include "app/windowing/window_call_vocabulary.h"

namespace tarvex {

std::optional<QRectF> MultiWindowService::visibleFrame() {
    const qint64 now = services_.nowMs();
    if (visibleFrameCache_ && visibleFrameAt_ && now - *visibleFrameAt_ < kVisibleFrameCacheMs)
        return visibleFrameCache_;
    if (!services_.screen) return std::nullopt;
    std::optional<DisplayInfo> display;
    try {
        display = services_.screen->primaryDisplay();
    } catch (...) {
        qCDebug(lcWindowing).noquote() << "[multi_window] reading the display failed: " +
                                              exceptionText(std::current_exception());
        return std::nullopt;
    }
    if (!display) return std::nullopt;
    const QPoint origin = display->visiblePosition.value_or(QPoint(0, 0));
    const QSize size = display->visibleSize.value_or(display->size);
    visibleFrameCache_ = QRectF(QPointF(origin), QSizeF(size));
    visibleFrameAt_ = now;
    return visibleFrameCache_;
}

std::optional<QPointF> MultiWindowService::attachedOffset(WindowKind kind) const {
    const auto it = attachedOffsets_.find(kind);
    if (it == attachedOffsets_.end()) return std::nullopt;
    return it->second;
}

QPointF MultiWindowService::mainPosition() const {
    if (!services_.mainWindow) throw std::runtime_error("no main window");
    return QPointF(services_.mainWindow->position());
}

QCoro::Task<> MultiWindowService::ensureAttachedInitialPosition(WindowKind kind,
                                                                WindowController controller) {
    if (kind == WindowKind::main) co_return;
    QPointer<MultiWindowService> self(this);
    std::optional<QPointF> position;
    std::optional<QRectF> area;
    try {
        if (!attachedOffsets_.count(kind)) {
            const QPointF main = mainPosition();
            const QSizeF mainSize(services_.mainWindow->size());
            attachedOffsets_[kind] = defaultAttachedOffset(kind, main, mainSize, visibleFrame(),
                                                           attachedOffset(WindowKind::settings));
        }
        position = mainPosition();
        area = visibleFrame();
    } catch (...) {
        qCDebug(lcWindowing).noquote() << "[multi_window] initial position failed: " +
                                              exceptionText(std::current_exception());
        co_return;
    }
    co_await followAttachedWindowFromMain(kind, controller, *position, area);
}

QCoro::Task<> MultiWindowService::followAttachedWindowFromMain(WindowKind kind,
                                                               WindowController controller,
                                                               QPointF main,
                                                               std::optional<QRectF> area) {
    const auto offset = attachedOffset(kind);
    if (!offset) co_return;
    const QPointF target = clampToVisible(main + *offset, estimatedSubwindowSize(kind), area);
    ValueMap position;
    position.insert(QStringLiteral("x"), target.x());
    position.insert(QStringLiteral("y"), target.y());
    co_await tell(controller, calls::kWindowSetPosition, Value(std::move(position)));
}

void MultiWindowService::onMainWindowBoundsChanged() {
    followPending_ = true;
    if (followRunning_) return;
    followRunning_ = true;
    [](QPointer<MultiWindowService> service) -> QCoro::Task<> {
        try {
            if (service) co_await service->runFollowLoop();
        } catch (...) {
            qCDebug(lcWindowing).noquote() << "[multi_window] follow pass failed: " +
                                                  exceptionText(std::current_exception());
        }
    }(QPointer<MultiWindowService>(this));
}

QCoro::Task<> MultiWindowService::runFollowLoop() {
    QPointer<MultiWindowService> self(this);
    while (self && followPending_) {
        followPending_ = false;
        try {
            co_await followPass();
        } catch (...) {
            if (!self) co_return;
            followRunning_ = false;
            if (followPending_) onMainWindowBoundsChanged();
            throw;
        }
        if (!self) co_return;
        if (onFollowPass) onFollowPass();
        if (followPending_) {
            co_await sleep(kFollowPause);
            if (!self) co_return;
        }
    }
    if (self) followRunning_ = false;
}

QCoro::Task<> MultiWindowService::followPass() {
    QPointer<MultiWindowService> self(this);
    const QPointF main = mainPosition();
    const std::optional<QRectF> area = visibleFrame();
    for (WindowKind kind : kSubwindowKinds) {
        if (!self) co_return;
        if (!openKinds_.count(kind)) continue;
        const auto target = slot(kind);
        if (!target) continue;
        co_await followAttachedWindowFromMain(kind, *target, main, area);
    }
}

Value MultiWindowService::onSubwindowMoved(const Value& argument) {
    if (!argument.isMap()) return Value(calls::kBadArgs);
    const ValueMap& map = argument.toMap();
    const Value* x = map.find(QStringLiteral("x"));
    const Value* y = map.find(QStringLiteral("y"));
    if (!x || !y) return Value(calls::kBadArgs);
    const auto isNumber = [](const Value* v) {
        return v->isInt32() || v->isInt64() || v->isDouble();
    };
    // A present coordinate that is no number is a broken sender: the call fails.
    if (!isNumber(x) || !isNumber(y))
        throw std::invalid_argument("tarvex.subwindow.moved: x and y must be numbers");
    const Value* kindValue = map.find(QStringLiteral("kind"));
    const WindowKind kind =
        windowKindFromName(kindValue ? calls::textArgument(*kindValue) : QString())
            .value_or(WindowKind::profile);
    const double px = x->isDouble() ? x->toDouble() : double(x->toInt64());
    const double py = y->isDouble() ? y->toDouble() : double(y->toInt64());
    try {
        attachedOffsets_[kind] = QPointF(px, py) - mainPosition();
    } catch (...) {
        qCDebug(lcWindowing).noquote() << "[multi_window] reading the main position failed: " +
                                              exceptionText(std::current_exception());
    }
    return Value(calls::kOk);
}

}  // namespace tarvex
