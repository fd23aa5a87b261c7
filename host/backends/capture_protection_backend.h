#pragma once

#include "host/backends/native_window.h"

#include <cstdint>
#include <optional>

namespace tarvex::host {

// Display affinity values of the capture-exclusion request.
inline constexpr std::uint32_t kAffinityNone = 0;
inline constexpr std::uint32_t kAffinityExcludeFromCapture = 17;

// The platform's window display affinity.
class CaptureProtectionBackend {
public:
    virtual ~CaptureProtectionBackend() = default;
    // Whether the platform accepted the new affinity.
    virtual bool setDisplayAffinity(NativeWindow window, std::uint32_t affinity) = 0;
    // The window's affinity, or nothing when it cannot be read.
    virtual std::optional<std::uint32_t> displayAffinity(NativeWindow window) = 0;
};

}  // namespace tarvex::host
