#pragma once

#include "host/backends/native_window.h"

#include <cstdint>
#include <optional>

namespace tarvex::host {

// Display affinity values of the capture-exclusion request.
inline constexpr std::uint32_t kAffinityNone = 0;
inline constexpr std::uint32_t kAffinityExcludeFromCapture = 17;

// Windows keeps a window out of capture from Windows 10 version 2004 (build 19041) on; older
// builds take the value as monitor-only at best, and the window still shows in a screen share.
constexpr bool windowsBuildExcludesFromCapture(std::uint32_t major, std::uint32_t minor,
                                               std::uint32_t build) {
    if (major != 10) return major > 10;
    return minor > 0 || build >= 19041;
}

// Whether a window counts as kept out of capture: only where the platform can do it, and only
// with the affinity read back from the window itself.
constexpr bool exclusionInForce(bool platformCanExclude, std::optional<std::uint32_t> readBack) {
    return platformCanExclude && readBack == kAffinityExcludeFromCapture;
}

// The platform's window display affinity.
class CaptureProtectionBackend {
public:
    virtual ~CaptureProtectionBackend() = default;
    // Whether this system can keep a window out of capture at all.
    virtual bool canExcludeFromCapture() = 0;
    // Whether the platform accepted the new affinity.
    virtual bool setDisplayAffinity(NativeWindow window, std::uint32_t affinity) = 0;
    // The window's affinity, or nothing when it cannot be read.
    virtual std::optional<std::uint32_t> displayAffinity(NativeWindow window) = 0;
};

}  // namespace tarvex::host
