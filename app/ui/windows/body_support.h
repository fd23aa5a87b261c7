#pragma once

#include "app/platform/channels/value.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tarvex {
class LocalizationService;
}

// What the subwindow screens share: text lookup, and a call to the main window whose failure ends
// the action with one log line.
namespace tarvex::ui {

// The text of a key in this window's language; the key itself without a service.
QString uiText(const LocalizationService* localization, const char* key);

// Awaits a call to the main window; a call that fails is logged under the tag and gives nothing.
QCoro::Task<std::optional<Value>> attempt(QCoro::Task<Value> call, const char* tag);

}  // namespace tarvex::ui
