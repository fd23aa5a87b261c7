#pragma once

#include "app/platform/hotkeys/hotkey_grabber.h"

#include <cstdint>
#include <map>
#include <set>
#include <vector>

struct xcb_connection_t;

namespace tarvex {

// Global hotkeys on X11: a passive grab of the key on every root window, once for each
// combination of the lock modifiers (Caps Lock, Num Lock, Scroll Lock), so a lit lock key does not
// stop the hotkey. A grab that another client holds comes back as BadAccess on its own checked
// request, which fails the registration without touching the process's X error handling.
class X11HotkeyGrabber final : public HotkeyGrabber {
public:
    // The connection Qt reads events from, so grabbed presses reach the native event filter.
    explicit X11HotkeyGrabber(xcb_connection_t* connection);
    ~X11HotkeyGrabber() override;

    std::string grab(int id, const KeyChord& chord) override;
    void ungrab(int id) override;
    std::optional<int> pressedHotkey(std::string_view eventType, void* message) override;

    // The modifier masks in use for the lock keys and for Alt and the Windows key, from the
    // server's modifier mapping.
    struct ModifierMasks {
        std::uint16_t capsLock = 0;
        std::uint16_t numLock = 0;
        std::uint16_t scrollLock = 0;
        std::uint16_t alt = 0;
        std::uint16_t super = 0;
    };

private:
    struct Grab {
        std::uint8_t keycode = 0;
        std::uint16_t modifiers = 0;
        std::vector<std::uint16_t> variants;
    };

    void refreshKeyboardMapping();
    std::uint8_t keycodeForKeysym(std::uint32_t keysym) const;
    std::vector<std::uint32_t> rootWindows() const;
    void ungrabVariants(std::uint8_t keycode, const std::vector<std::uint16_t>& variants);

    xcb_connection_t* connection_;
    ModifierMasks masks_;
    std::uint8_t minKeycode_ = 0;
    std::uint8_t keysymsPerKeycode_ = 0;
    std::vector<std::uint32_t> keysyms_;
    std::map<int, Grab> grabs_;
    // Keys of ours held down, to tell a key repeat from a new press.
    std::set<std::uint8_t> held_;
    std::map<std::uint8_t, std::uint32_t> lastPressTime_;
    std::map<std::uint8_t, std::uint32_t> lastReleaseTime_;
};

}  // namespace tarvex
