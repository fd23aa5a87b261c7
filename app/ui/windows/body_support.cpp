#include "body_support.h"

#include "app/localization/localization_service.h"
#include "app/support/exception_text.h"
#include "app/support/log_categories.h"

#include <cmath>

namespace tarvex::ui {

QString stateText(const Json& state, const char* key) {
    if (!state.is_object()) return {};
    const auto it = state.find(key);
    if (it == state.end() || !it->is_string()) return {};
    return QString::fromStdString(it->get<std::string>());
}

bool stateIsTrue(const Json& state, const char* key) {
    if (!state.is_object()) return false;
    const auto it = state.find(key);
    return it != state.end() && it->is_boolean() && it->get<bool>();
}

const Json& stateMap(const Json& state, const char* key) {
    static const Json empty = Json::object();
    if (!state.is_object()) return empty;
    const auto it = state.find(key);
    if (it == state.end() || !it->is_object()) return empty;
    return *it;
}

qint64 stateCount(const Json& state, const char* key) {
    if (!state.is_object()) return 0;
    const auto it = state.find(key);
    if (it == state.end()) return 0;
    if (it->is_number_integer()) return it->get<qint64>();
    if (it->is_number_float()) {
        const double v = it->get<double>();
        return std::isfinite(v) ? qint64(std::trunc(v)) : 0;
    }
    return 0;
}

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
