#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

namespace tarvex {

enum class HotKeyModifier { control, shift, alt, meta };

// system: pressed anywhere on the desktop; inApp: only while a window of ours
// has the focus.
enum class HotKeyScope { system, inApp };

// A key combination as handed to the global hotkey facility: the key by its USB
// HID usage (page in the upper 16 bits, 0x0007 for keyboard keys), the
// modifiers that must be held, and an identifier that names this registration.
struct HotKey {
    QString identifier;
    qint64 usbHidUsage = 0;
    QList<HotKeyModifier> modifiers;
    HotKeyScope scope = HotKeyScope::system;

    friend bool operator==(const HotKey&, const HotKey&) = default;
};

}  // namespace tarvex
