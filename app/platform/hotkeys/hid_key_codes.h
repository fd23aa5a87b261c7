#pragma once

// Keyboard keys by USB HID usage (page 0x0007) and what each platform calls them: the X11 keysym
// and the Windows virtual-key code. Free of Qt and of platform headers.

#include <cstdint>
#include <optional>

namespace tarvex {

inline constexpr std::uint32_t kHidKeyboardPage = 0x0007;

struct HidKeyCodes {
    std::uint32_t x11Keysym = 0;
    std::uint8_t windowsVirtualKey = 0;
};

// Nothing for usages of other pages and for keys without a common name on both platforms.
std::optional<HidKeyCodes> hidKeyCodes(std::uint64_t usbHidUsage);

}  // namespace tarvex
