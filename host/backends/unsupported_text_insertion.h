#pragma once

#include "host/backends/text_insertion_backend.h"

namespace tarvex::host {

// For sessions with nothing to paste into (no X display, Wayland): every paste
// reports failure, so callers leave the text on the clipboard themselves.
class UnsupportedTextInsertionBackend final : public TextInsertionBackend {
public:
    void ensureForegroundTracking() override {}
    void pasteText(NativeWindow, const std::string&, std::function<void(bool)> done) override {
        done(false);
    }
};

}  // namespace tarvex::host
