#pragma once

#include "host/backends/capture_protection_backend.h"

#include <cstdint>
#include <optional>

namespace tarvex::host {

// Window display affinity through SetWindowDisplayAffinity / GetWindowDisplayAffinity.
class WinCaptureProtectionBackend final : public CaptureProtectionBackend {
public:
    // From the system's own version (RtlGetVersion), which no compatibility shim alters.
    bool canExcludeFromCapture() override;
    bool setDisplayAffinity(NativeWindow window, std::uint32_t affinity) override;
    std::optional<std::uint32_t> displayAffinity(NativeWindow window) override;
};

}  // namespace tarvex::host
