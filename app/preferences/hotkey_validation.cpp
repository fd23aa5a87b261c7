#include "hotkey_validation.h"

#include "app/preferences/hotkey_settings_store.h"
#include "app/windowing/window_call_vocabulary.h"

namespace tarvex {

HotkeyAction hotkeyActionOrDefault(const QString& name) {
    return hotkeyActionFromName(name).value_or(HotkeyAction::toggleOverlay);
}

HotkeyChange checkHotkeyChange(const Value& argument, const HotkeySettingsStore& store) {
    HotkeyChange change;
    if (!argument.isMap()) {
        change.refusal = QString::fromLatin1(calls::kBadArgs);
        return change;
    }
    const Value* name = argument.toMap().find(QStringLiteral("action"));
    change.action = hotkeyActionOrDefault(name ? calls::textArgument(*name) : QString());
    const std::optional<HotkeyBinding> binding = HotkeyBinding::fromValue(argument);
    if (!binding) {
        change.refusal = QString::fromLatin1(calls::kBadBinding);
        return change;
    }
    change.binding = *binding;
    if (!binding->ctrl && !binding->shift && !binding->alt && !binding->meta) {
        change.refusal = QString::fromLatin1(calls::kNeedModifier);
        return change;
    }
    if (binding->alt && binding->usbHidUsage == kUsageF4) {
        change.refusal = QString::fromLatin1(calls::kReserved);
        return change;
    }
    for (HotkeyAction other : kAllHotkeyActions) {
        if (other == change.action) continue;
        if (store.read(other) == *binding) {
            change.refusal = QString::fromLatin1(calls::kDuplicate);
            return change;
        }
    }
    return change;
}

}  // namespace tarvex
