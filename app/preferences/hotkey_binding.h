#pragma once

#include "app/platform/channels/value.h"
#include "app/platform/hotkeys/hot_key.h"

#include <nlohmann/json.hpp>

#include <QList>
#include <QString>

#include <optional>

namespace tarvex {

// A key combination the user chose for one action: a keyboard key by its USB
// HID usage and the modifiers that must be held (meta is the Windows key).
struct HotkeyBinding {
    qint64 usbHidUsage = 0;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool meta = false;

    // The stored form: {"usbHidUsage", "ctrl", "shift", "alt", "meta"}, in this order.
    nlohmann::ordered_json toJson() const;

    // Nothing unless value is an object with a usage above 0. The usage is taken
    // as an integer, or parsed from its text (decimal, or hexadecimal after
    // "0x"); each modifier is a boolean, or true exactly when its text is "true".
    static std::optional<HotkeyBinding> fromJson(const nlohmann::ordered_json& value);
    // The same rules for a value of an inter-window call.
    static std::optional<HotkeyBinding> fromValue(const Value& value);

    // "Ctrl", "Shift", "Alt", "Win" as held, then the key's name, joined by "+":
    // "Ctrl+Shift+H". A key without a known name shows as "Key".
    QString displayString() const;

    // Control, shift, alt, meta: those that are set, in this order.
    QList<HotKeyModifier> toModifiers() const;
    // For the global hotkey facility: system-wide, with a new random identifier
    // on every call.
    HotKey toHotKey() const;

    friend bool operator==(const HotkeyBinding&, const HotkeyBinding&) = default;
};

}  // namespace tarvex
