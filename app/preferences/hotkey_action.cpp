#include "hotkey_action.h"

namespace tarvex {

QString hotkeyActionName(HotkeyAction action) {
    switch (action) {
        case HotkeyAction::toggleOverlay:
            return QStringLiteral("toggleOverlay");
        case HotkeyAction::smartCapture:
            return QStringLiteral("smartCapture");
        case HotkeyAction::getAnswer:
            return QStringLiteral("getAnswer");
        case HotkeyAction::dictationToggle:
            return QStringLiteral("dictationToggle");
    }
    return {};
}

std::optional<HotkeyAction> hotkeyActionFromName(const QString& name) {
    for (HotkeyAction action : kAllHotkeyActions) {
        if (hotkeyActionName(action) == name) return action;
    }
    return std::nullopt;
}

}  // namespace tarvex
