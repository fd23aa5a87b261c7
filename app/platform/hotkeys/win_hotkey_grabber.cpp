#include "app/platform/hotkeys/win_hotkey_grabber.h"

#include "app/platform/hotkeys/hid_key_codes.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace tarvex {

WinHotkeyGrabber::~WinHotkeyGrabber() {
    for (int id : ids_) UnregisterHotKey(nullptr, id);
}

unsigned WinHotkeyGrabber::modifierFlags(const KeyChord& chord) {
    unsigned flags = MOD_NOREPEAT;
    if (chord.ctrl) flags |= MOD_CONTROL;
    if (chord.shift) flags |= MOD_SHIFT;
    if (chord.alt) flags |= MOD_ALT;
    if (chord.meta) flags |= MOD_WIN;
    return flags;
}

std::string WinHotkeyGrabber::grab(int id, const KeyChord& chord) {
    if (ids_.count(id)) return "the id is already in use";
    const std::optional<HidKeyCodes> codes = hidKeyCodes(chord.usbHidUsage);
    if (!codes || codes->windowsVirtualKey == 0) return "no virtual key for this usage";
    if (!RegisterHotKey(nullptr, id, modifierFlags(chord), codes->windowsVirtualKey)) {
        const DWORD error = GetLastError();
        if (error == ERROR_HOTKEY_ALREADY_REGISTERED)
            return "another program has registered this combination";
        return "RegisterHotKey failed with error " + std::to_string(error);
    }
    ids_.insert(id);
    return {};
}

void WinHotkeyGrabber::ungrab(int id) {
    if (ids_.erase(id)) UnregisterHotKey(nullptr, id);
}

std::optional<int> WinHotkeyGrabber::pressedHotkey(std::string_view eventType, void* message) {
    // Thread messages come through the event dispatcher's filter; Qt's window procedure reports
    // the generic kind.
    if ((eventType != "windows_dispatcher_MSG" && eventType != "windows_generic_MSG") || !message)
        return std::nullopt;
    const MSG* msg = static_cast<const MSG*>(message);
    if (msg->message != WM_HOTKEY || msg->hwnd != nullptr) return std::nullopt;
    const int id = int(msg->wParam);
    if (!ids_.count(id)) return std::nullopt;
    return id;
}

}  // namespace tarvex
