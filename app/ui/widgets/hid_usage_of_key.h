#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

class QKeyEvent;

namespace tarvex::ui {

// The USB HID usage (page 0x0007, as 0x0007xxxx) of the physical key behind a key press, so a
// recorded hotkey names the same key whatever keyboard layout is active. The native scan code
// decides where the platform gives one (X11 keycodes, Windows scan codes); otherwise the Qt key
// is read as a key of the US layout.
std::optional<qint64> hidUsageOfKeyEvent(const QKeyEvent& event, const QString& platformName);

// The parts, for platforms and tests.
std::optional<qint64> hidUsageFromX11Keycode(quint32 keycode);
std::optional<qint64> hidUsageFromWindowsScanCode(quint32 scanCode);
std::optional<qint64> hidUsageFromQtKey(int key, bool keypad);

}  // namespace tarvex::ui
