#include "host/channels/capture_exclusion_keeper.h"

#include "host/support/host_log.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindowStateChangeEvent>

namespace tarvex::host {

CaptureExclusionKeeper::CaptureExclusionKeeper(std::shared_ptr<CaptureProtectionBackend> backend,
                                               QObject* parent)
    : QObject(parent), backend_(std::move(backend)) {
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

CaptureExclusionKeeper::~CaptureExclusionKeeper() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool CaptureExclusionKeeper::request(QWidget* window, std::uint32_t affinity) {
    if (!window || !backend_) return false;
    if (!requested_.count(window))
        connect(window, &QObject::destroyed, this,
                [this](QObject* gone) { requested_.erase(gone); });
    requested_[window] = affinity;
    lastRequest_ = affinity;
    return backend_->setDisplayAffinity(NativeWindow(window->winId()), affinity);
}

bool CaptureExclusionKeeper::isExcluded(QWidget* window) const {
    if (!window || !backend_) return false;
    const WId handle = window->internalWinId();
    if (!handle) return false;
    return exclusionInForce(backend_->canExcludeFromCapture(),
                            backend_->displayAffinity(NativeWindow(handle)));
}

std::optional<std::uint32_t> CaptureExclusionKeeper::wanted(const QWidget* window) const {
    const auto it = requested_.find(window);
    if (it != requested_.end()) return it->second;
    return lastRequest_;
}

void CaptureExclusionKeeper::apply(QWidget* window, std::uint32_t affinity) {
    const NativeWindow handle = NativeWindow(window->internalWinId());
    if (!handle) return;
    const bool accepted = backend_->setDisplayAffinity(handle, affinity);
    // Where the platform cannot exclude at all there is nothing to report on every show.
    if (!backend_->canExcludeFromCapture()) return;
    const std::optional<std::uint32_t> readBack = backend_->displayAffinity(handle);
    if (!accepted || readBack != affinity)
        qCWarning(lcHost).noquote()
            << QStringLiteral("[capture_protection] re-apply failed: window %1 affinity %2")
                   .arg(handle)
                   .arg(readBack ? QString::number(*readBack) : QStringLiteral("unreadable"));
}

bool CaptureExclusionKeeper::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::WinIdChange && type != QEvent::WindowStateChange)
        return false;
    if (!watched->isWidgetType()) return false;
    auto* window = static_cast<QWidget*>(watched);
    if (!window->isWindow()) return false;
    if (type == QEvent::WindowStateChange) {
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        const bool restored = (change->oldState() & Qt::WindowMinimized) &&
                              !(window->windowState() & Qt::WindowMinimized);
        if (!restored) return false;
    }
    if (const std::optional<std::uint32_t> affinity = wanted(window)) apply(window, *affinity);
    return false;
}

}  // namespace tarvex::host
