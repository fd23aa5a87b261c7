#include "hotkey_validation.h"

#include "app/preferences/hotkey_settings_store.h"

namespace tarvex {

HotkeyAction hotkeyActionOrDefault(const QString& name) {
    return hotkeyActionFromName(name).value_or(HotkeyAction::toggleOverlay);
}

HotkeyChange checkHotkeyChange(const Value& argument, const HotkeySettingsStore& store) {
    HotkeyChange change;
    if (!argument.isMap()) {
        change.refusal = HotkeyRefusal::badArgs;
        return change;
    }
    const Value* name = argument.toMap().find(QStringLiteral("action"));
    // Only a text can name an action; anything else falls back like a missing name.
    const bool named = name && name->type() == Value::Type::String;
    change.action = hotkeyActionOrDefault(named ? name->toString() : QString());
    const std::optional<HotkeyBinding> binding = HotkeyBinding::fromValue(argument);
    if (!binding) {
        change.refusal = HotkeyRefusal::badBinding;
        return change;
    }
    change.binding = *binding;
    if (!binding->ctrl && !binding->shift && !binding->alt && !binding->meta) {
        change.refusal = HotkeyRefusal::needModifier;
        return change;
    }
    if (binding->alt && binding->usbHidUsage == kUsageF4) {
        change.refusal = HotkeyRefusal::reserved;
        return change;
    }
    for (HotkeyAction other : kAllHotkeyActions) {
        if (other == change.action) continue;
        if (store.read(other) == *binding) {
            change.refusal = HotkeyRefusal::duplicate;
            return change;
        }
    }
    return change;
}

}  // namespace tarvex
