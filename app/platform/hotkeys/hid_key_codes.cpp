#include "app/platform/hotkeys/hid_key_codes.h"

#include <array>

namespace tarvex {

namespace {

struct Entry {
    std::uint16_t usage;
    std::uint32_t keysym;
    std::uint8_t virtualKey;
};

// Keys outside the contiguous ranges handled in hidKeyCodes. Keysyms from X11's keysymdef.h,
// virtual keys from the Windows SDK's winuser.h.
constexpr std::array<Entry, 40> kKeys = {{
    {0x28, 0xff0d, 0x0D},  // Enter: Return, VK_RETURN
    {0x29, 0xff1b, 0x1B},  // Escape
    {0x2A, 0xff08, 0x08},  // Backspace
    {0x2B, 0xff09, 0x09},  // Tab
    {0x2C, 0x0020, 0x20},  // Space
    {0x2D, 0x002d, 0xBD},  // - : minus, VK_OEM_MINUS
    {0x2E, 0x003d, 0xBB},  // = : equal, VK_OEM_PLUS
    {0x2F, 0x005b, 0xDB},  // [ : bracketleft, VK_OEM_4
    {0x30, 0x005d, 0xDD},  // ] : bracketright, VK_OEM_6
    {0x31, 0x005c, 0xDC},  // \ : backslash, VK_OEM_5
    {0x33, 0x003b, 0xBA},  // ; : semicolon, VK_OEM_1
    {0x34, 0x0027, 0xDE},  // ' : apostrophe, VK_OEM_7
    {0x35, 0x0060, 0xC0},  // ` : grave, VK_OEM_3
    {0x36, 0x002c, 0xBC},  // , : comma, VK_OEM_COMMA
    {0x37, 0x002e, 0xBE},  // . : period, VK_OEM_PERIOD
    {0x38, 0x002f, 0xBF},  // / : slash, VK_OEM_2
    {0x39, 0xffe5, 0x14},  // Caps Lock, VK_CAPITAL
    {0x46, 0xff61, 0x2C},  // Print Screen: Print, VK_SNAPSHOT
    {0x47, 0xff14, 0x91},  // Scroll Lock, VK_SCROLL
    {0x48, 0xff13, 0x13},  // Pause
    {0x49, 0xff63, 0x2D},  // Insert
    {0x4A, 0xff50, 0x24},  // Home
    {0x4B, 0xff55, 0x21},  // Page Up: Prior, VK_PRIOR
    {0x4C, 0xffff, 0x2E},  // Delete
    {0x4D, 0xff57, 0x23},  // End
    {0x4E, 0xff56, 0x22},  // Page Down: Next, VK_NEXT
    {0x4F, 0xff53, 0x27},  // Right
    {0x50, 0xff51, 0x25},  // Left
    {0x51, 0xff54, 0x28},  // Down
    {0x52, 0xff52, 0x26},  // Up
    {0x53, 0xff7f, 0x90},  // Num Lock
    {0x54, 0xffaf, 0x6F},  // keypad /: KP_Divide, VK_DIVIDE
    {0x55, 0xffaa, 0x6A},  // keypad *: KP_Multiply, VK_MULTIPLY
    {0x56, 0xffad, 0x6D},  // keypad -: KP_Subtract, VK_SUBTRACT
    {0x57, 0xffab, 0x6B},  // keypad +: KP_Add, VK_ADD
    {0x58, 0xff8d, 0x0D},  // keypad Enter: KP_Enter; Windows has no key of its own for it
    {0x62, 0xffb0, 0x60},  // keypad 0: KP_0, VK_NUMPAD0
    {0x63, 0xffae, 0x6E},  // keypad .: KP_Decimal, VK_DECIMAL
    {0x64, 0x003c, 0xE2},  // the key between left Shift and Z: less, VK_OEM_102
    {0x65, 0xff67, 0x5D},  // Application (menu): Menu, VK_APPS
}};

}  // namespace

std::optional<HidKeyCodes> hidKeyCodes(std::uint64_t usbHidUsage) {
    if ((usbHidUsage >> 16) != kHidKeyboardPage) return std::nullopt;
    const std::uint32_t usage = usbHidUsage & 0xFFFF;
    if (usage >= 0x04 && usage <= 0x1D)  // a to z
        return HidKeyCodes{0x61 + (usage - 0x04), std::uint8_t(0x41 + (usage - 0x04))};
    if (usage >= 0x1E && usage <= 0x26)  // 1 to 9
        return HidKeyCodes{0x31 + (usage - 0x1E), std::uint8_t(0x31 + (usage - 0x1E))};
    if (usage == 0x27) return HidKeyCodes{0x30, 0x30};  // 0
    if (usage >= 0x3A && usage <= 0x45)                 // F1 to F12
        return HidKeyCodes{0xffbe + (usage - 0x3A), std::uint8_t(0x70 + (usage - 0x3A))};
    if (usage >= 0x59 && usage <= 0x61)  // keypad 1 to 9: KP_1, VK_NUMPAD1
        return HidKeyCodes{0xffb1 + (usage - 0x59), std::uint8_t(0x61 + (usage - 0x59))};
    if (usage >= 0x68 && usage <= 0x73)  // F13 to F24
        return HidKeyCodes{0xffca + (usage - 0x68), std::uint8_t(0x7C + (usage - 0x68))};
    for (const Entry& e : kKeys)
        if (e.usage == usage) return HidKeyCodes{e.keysym, e.virtualKey};
    return std::nullopt;
}

}  // namespace tarvex
