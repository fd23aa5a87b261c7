#pragma once

#include "host/backends/native_window.h"

#include <chrono>
#include <functional>
#include <string>

namespace tarvex::host {

// Pause between bringing the target forward and sending the paste keystroke,
// so the target is ready to receive keyboard input.
inline constexpr std::chrono::milliseconds kPasteActivationDelay{80};

// Pastes text into the application the user was working in: the clipboard
// takes the text, the own window steps aside, the target comes forward and
// receives Ctrl+V.
class TextInsertionBackend {
public:
    virtual ~TextInsertionBackend() = default;

    // Starts remembering the last foreground window of another process. Idempotent.
    virtual void ensureForegroundTracking() = 0;

    // `utf8Text` is not empty. `done` receives whether the paste keystroke was
    // sent; it may run before this returns or later on the same thread.
    virtual void pasteText(NativeWindow boundWindow, const std::string& utf8Text,
                           std::function<void(bool)> done) = 0;
};

}  // namespace tarvex::host
