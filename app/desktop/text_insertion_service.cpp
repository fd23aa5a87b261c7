#include "text_insertion_service.h"

#include "app/support/log_categories.h"

#include <QDebug>

namespace tarvex {

QCoro::Task<bool> TextInsertionService::pasteTextAtCursor(QString text) const {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) co_return false;
    // Built before awaiting: GCC 12 mishandles literals and temporaries inside co_await
    // expressions.
    const QString method = QStringLiteral("paste_text");
    ValueMap map;
    map.insert(QStringLiteral("text"), trimmed);
    Value argument(std::move(map));
    try {
        const Value reply = co_await channel_.invokeMethod(method, std::move(argument));
        co_return reply.toBool(false);
    } catch (const std::exception& e) {
        qCWarning(lcDesktop).noquote()
            << "[text_insertion] paste failed: " + QString::fromUtf8(e.what());
    }
    co_return false;
}

}  // namespace tarvex
