#pragma once

#include <QString>
#include <QtGlobal>

namespace tarvex {

// A readable name for a keyboard key given by its USB HID usage (page 0x0007):
// "A", "7", "F5", "Up", "Page Down", "Num 3", "Space", ";" and so on. Empty for
// keys without a common name and for usages of any other page.
QString hidKeyLabel(qint64 usbHidUsage);

}  // namespace tarvex
