#include "body_support.h"

#include "app/localization/localization_service.h"
#include "app/support/exception_text.h"
#include "app/support/log_categories.h"

namespace tarvex::ui {

QString uiText(const LocalizationService* localization, const char* key) {
    const QString k = QString::fromLatin1(key);
    return localization ? localization->t(k) : k;
}

QCoro::Task<std::optional<Value>> attempt(QCoro::Task<Value> call, const char* tag) {
    try {
        co_return co_await std::move(call);
    } catch (...) {
        qCWarning(lcWindowing).noquote()
            << QStringLiteral("[%1] call to the main window failed: %2")
                   .arg(QLatin1String(tag), exceptionText(std::current_exception()));
    }
    co_return std::nullopt;
}

}  // namespace tarvex::ui
