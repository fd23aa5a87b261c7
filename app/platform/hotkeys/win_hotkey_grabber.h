#pragma once

#include "app/platform/hotkeys/hotkey_grabber.h"

#include <set>

namespace tarvex {

// Global hotkeys on Windows: RegisterHotKey for the UI thread (no window), with MOD_NOREPEAT so a
// held combination fires once; WM_HOTKEY arrives as a thread message through the event loop.
class WinHotkeyGrabber final : public HotkeyGrabber {
public:
    ~WinHotkeyGrabber() override;

    std::string grab(int id, const KeyChord& chord) override;
    void ungrab(int id) override;
    std::optional<int> pressedHotkey(std::string_view eventType, void* message) override;

    // RegisterHotKey's modifier flags for the chord, MOD_NOREPEAT included.
    static unsigned modifierFlags(const KeyChord& chord);

private:
    std::set<int> ids_;
};

}  // namespace tarvex
