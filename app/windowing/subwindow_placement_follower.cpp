#include "subwindow_placement_follower.h"

#include "app/platform/screen/screen_info.h"
#include "app/platform/window_manager/window_manager.h"
#include "app/support/exception_text.h"
#include "app/support/log_categories.h"
#include "app/windowing/subwindow_placement.h"

#include <QPointer>

namespace tarvex {

SubwindowPlacementFollower::SubwindowPlacementFollower(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {}

std::optional<QRectF> SubwindowPlacementFollower::visibleFrame() {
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

std::optional<QPointF> SubwindowPlacementFollower::attachedOffset(WindowKind kind) const {
    const auto it = attachedOffsets_.find(kind);
    if (it == attachedOffsets_.end()) return std::nullopt;
    return it->second;
}

QPointF SubwindowPlacementFollower::mainPosition() const {
    if (!services_.mainWindow) throw std::runtime_error("no main window");
    return QPointF(services_.mainWindow->position());
}

QCoro::Task<> SubwindowPlacementFollower::ensureAttachedInitialPosition(
    WindowKind kind, WindowController controller) {
    if (!descriptor(kind).subwindow) co_return;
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
        qCDebug(lcWindowing).noquote()
            << "[multi_window] initial position failed: " + exceptionText(std::current_exception());
        co_return;
    }
    co_await followAttachedWindowFromMain(kind, controller, *position, area);
}

QCoro::Task<> SubwindowPlacementFollower::followAttachedWindowFromMain(WindowKind kind,
                                                                       WindowController controller,
                                                                       QPointF main,
                                                                       std::optional<QRectF> area) {
    const auto offset = attachedOffset(kind);
    if (!offset) co_return;
    const QPointF target = clampToVisible(main + *offset, estimatedSubwindowSize(kind), area);
    co_await services_.moveWindow(controller, target);
}

void SubwindowPlacementFollower::onMainWindowBoundsChanged() {
    followPending_ = true;
    if (followRunning_) return;
    followRunning_ = true;
    [](QPointer<SubwindowPlacementFollower> follower) -> QCoro::Task<> {
        try {
            if (follower) co_await follower->runFollowLoop();
        } catch (...) {
            qCDebug(lcWindowing).noquote()
                << "[multi_window] follow pass failed: " + exceptionText(std::current_exception());
        }
    }(QPointer<SubwindowPlacementFollower>(this));
}

void SubwindowPlacementFollower::stop() {
    followRunning_ = false;
    followPending_ = false;
}

QCoro::Task<> SubwindowPlacementFollower::runFollowLoop() {
    QPointer<SubwindowPlacementFollower> self(this);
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
            co_await services_.sleep(kFollowPause);
            if (!self) co_return;
        }
    }
    if (self) followRunning_ = false;
}

QCoro::Task<> SubwindowPlacementFollower::followPass() {
    QPointer<SubwindowPlacementFollower> self(this);
    const QPointF main = mainPosition();
    const std::optional<QRectF> area = visibleFrame();
    for (WindowKind kind : kSubwindowKinds) {
        if (!self) co_return;
        const auto target = services_.shownWindow(kind);
        if (!target) continue;
        co_await followAttachedWindowFromMain(kind, *target, main, area);
    }
}

void SubwindowPlacementFollower::adoptUserMove(WindowKind kind, QPointF position) {
    try {
        attachedOffsets_[kind] = position - mainPosition();
    } catch (...) {
        qCDebug(lcWindowing).noquote() << "[multi_window] reading the main position failed: " +
                                              exceptionText(std::current_exception());
    }
}

}  // namespace tarvex
