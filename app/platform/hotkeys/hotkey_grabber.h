#pragma once

// The operating system's side of global hotkeys, free of Qt so the Windows one compiles with the
// plain cross toolchain: grab a key chord for the whole desktop, release it, and tell which grabbed
// chord a native event reports pressed.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvex {

// A key by its USB HID usage (page 0x0007) and the modifiers that must be held.
struct KeyChord {
    std::uint32_t usbHidUsage = 0;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool meta = false;

    friend bool operator==(const KeyChord&, const KeyChord&) = default;
};

class HotkeyGrabber {
public:
    virtual ~HotkeyGrabber() = default;
    // Empty when the chord is now grabbed under `id`; otherwise why the system refused it.
    virtual std::string grab(int id, const KeyChord& chord) = 0;
    virtual void ungrab(int id) = 0;
    // The id of the grabbed chord that this native event reports pressed (not a key repeat), if
    // any. `eventType` and `message` are what the application's native event filter receives.
    virtual std::optional<int> pressedHotkey(std::string_view eventType, void* message) = 0;
};

}  // namespace tarvex
