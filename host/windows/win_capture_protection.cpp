#include "host/windows/win_capture_protection.h"

#include "host/windows/windows_api.h"

// Older SDK headers predate the Windows 10 2004 capture-exclusion value.
#ifndef WDA_EXCLUDEFROMCAPTURE
#define WDA_EXCLUDEFROMCAPTURE 0x00000011
#endif

namespace tarvex::host {

static_assert(WDA_EXCLUDEFROMCAPTURE == kAffinityExcludeFromCapture);
static_assert(kAffinityNone == 0);

bool WinCaptureProtectionBackend::setDisplayAffinity(NativeWindow window, std::uint32_t affinity) {
    return SetWindowDisplayAffinity(reinterpret_cast<HWND>(window), affinity) != FALSE;
}

std::optional<std::uint32_t> WinCaptureProtectionBackend::displayAffinity(NativeWindow window) {
    DWORD affinity = 0;
    if (!GetWindowDisplayAffinity(reinterpret_cast<HWND>(window), &affinity)) {
        return std::nullopt;
    }
    return affinity;
}

}  // namespace tarvex::host
