#pragma once

#include "app/platform/channels/value.h"
#include "app/preferences/hotkey_action.h"
#include "app/preferences/hotkey_binding.h"

#include <QString>

#include <optional>

namespace tarvex {

class HotkeySettingsStore;

// The USB HID usage of F4: Alt+F4 closes windows and is never taken.
inline constexpr qint64 kUsageF4 = 0x0007003D;

// Why a change may not be stored; the caller turns it into its reply code.
enum class HotkeyRefusal { none, badArgs, badBinding, needModifier, reserved, duplicate };

// A new binding for an action, checked against the rules every binding must keep.
struct HotkeyChange {
    HotkeyAction action = HotkeyAction::toggleOverlay;
    HotkeyBinding binding;
    HotkeyRefusal refusal = HotkeyRefusal::none;
};

// Reads a "set" argument: {"action": name, plus the binding's stored-form keys}. An unknown or
// missing action name selects toggleOverlay. Checks, in this order: a map, a readable binding, at
// least one modifier, not Alt+F4, not the current combination of another action.
HotkeyChange checkHotkeyChange(const Value& argument, const HotkeySettingsStore& store);

// The action a "reset" names; an unknown or missing name selects toggleOverlay.
HotkeyAction hotkeyActionOrDefault(const QString& name);

}  // namespace tarvex
