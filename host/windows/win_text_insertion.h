#pragma once

#include "host/backends/text_insertion_backend.h"

#include "host/windows/windows_api.h"

#include <array>
#include <functional>
#include <string>

namespace tarvex::host {

// UTF-16 form of `utf8` without a terminating NUL. Characters outside the BMP become surrogate
// pairs; malformed sequences become U+FFFD. Empty only when there is nothing to convert.
std::wstring utf8ToUtf16(const std::string& utf8);

// The Ctrl+V chord as one SendInput batch: Ctrl down, V down, V up, Ctrl up. Virtual-key codes
// only: no scan codes, timestamps or extra info.
constexpr std::array<INPUT, 4> pasteKeystroke() {
    constexpr auto key = [](WORD virtualKey, DWORD flags) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki = KEYBDINPUT{virtualKey, 0, flags, 0, 0};
        return input;
    };
    return {key(VK_CONTROL, 0), key('V', 0), key('V', KEYEVENTF_KEYUP),
            key(VK_CONTROL, KEYEVENTF_KEYUP)};
}

// Clipboard + Ctrl+V into the last foreground window of another process.
class WinTextInsertionBackend final : public TextInsertionBackend {
public:
    void ensureForegroundTracking() override;
    void pasteText(NativeWindow boundWindow, const std::string& utf8Text,
                   std::function<void(bool)> done) override;
};

}  // namespace tarvex::host
