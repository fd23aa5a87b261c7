#include "capture_protection_service.h"

#include "app/support/log_categories.h"

#include <QDebug>

namespace tarvex {

QCoro::Task<bool> CaptureProtectionService::enableExcludeFromCapture() const {
    // Built before awaiting: GCC 12 mishandles literals and temporaries inside co_await
    // expressions.
    const QString method = QStringLiteral("set_exclude_from_capture");
    Value exclude(true);
    try {
        const Value reply = co_await channel_.invokeMethod(method, std::move(exclude));
        co_return reply.toBool(false);
    } catch (const std::exception& e) {
        qCWarning(lcDesktop).noquote()
            << "[capture_protection] enable failed: " + QString::fromUtf8(e.what());
    }
    co_return false;
}

QCoro::Task<std::optional<bool>> CaptureProtectionService::isExcludedFromCapture() const {
    const QString method = QStringLiteral("get_exclude_from_capture");
    Value none;
    try {
        const Value reply = co_await channel_.invokeMethod(method, std::move(none));
        if (reply.isNull()) co_return std::nullopt;
        co_return reply.toBool(false);
    } catch (const std::exception& e) {
        qCWarning(lcDesktop).noquote()
            << "[capture_protection] query failed: " + QString::fromUtf8(e.what());
    }
    co_return std::nullopt;
}

}  // namespace tarvex
