#pragma once

#include "app/platform/channels/value.h"

#include <QString>

#include <qcoro/qcorotask.h>
#include <nlohmann/json.hpp>

#include <optional>

namespace tarvex {
class LocalizationService;
}

// What the subwindow screens share: tolerant reads of the pushed state, text lookup, and a call to
// the main window whose failure ends the action with one log line.
namespace tarvex::ui {

using Json = nlohmann::ordered_json;

// The member's text; "" when it is missing or not a string.
QString stateText(const Json& state, const char* key);
// True only when the member is the boolean true.
bool stateIsTrue(const Json& state, const char* key);
// The member when it is an object, else an empty object.
const Json& stateMap(const Json& state, const char* key);
// A number member as a whole number (a fraction is cut off); 0 when missing or not a number.
qint64 stateCount(const Json& state, const char* key);

// The text of a key in this window's language; the key itself without a service.
QString uiText(const LocalizationService* localization, const char* key);

// Awaits a call to the main window; a call that fails is logged under the tag and gives nothing.
QCoro::Task<std::optional<Value>> attempt(QCoro::Task<Value> call, const char* tag);

}  // namespace tarvex::ui
