#pragma once

#include "host/backends/capture_protection_backend.h"

namespace tarvex::host {

// X11 has no way to keep a window out of screen capture: every request is
// honestly refused, and the affinity reads as unknown.
class X11CaptureProtectionBackend final : public CaptureProtectionBackend {
public:
    bool canExcludeFromCapture() override { return false; }
    bool setDisplayAffinity(NativeWindow, std::uint32_t) override { return false; }
    std::optional<std::uint32_t> displayAffinity(NativeWindow) override { return std::nullopt; }
};

}  // namespace tarvex::host
