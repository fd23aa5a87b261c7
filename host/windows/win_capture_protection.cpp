#include "host/windows/win_capture_protection.h"

#include "host/windows/windows_api.h"

// Older SDK headers predate the Windows 10 2004 capture-exclusion value.
#ifndef WDA_EXCLUDEFROMCAPTURE
#define WDA_EXCLUDEFROMCAPTURE 0x00000011
#endif

namespace tarvex::host {

static_assert(WDA_EXCLUDEFROMCAPTURE == kAffinityExcludeFromCapture);
static_assert(kAffinityNone == 0);

namespace {

using RtlGetVersionFn = LONG(WINAPI*)(RTL_OSVERSIONINFOW*);

}  // namespace

bool WinCaptureProtectionBackend::canExcludeFromCapture() {
    static const bool supported = [] {
        HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        if (ntdll == nullptr) return false;
        const FARPROC proc = GetProcAddress(ntdll, "RtlGetVersion");
        if (proc == nullptr) return false;
        // Through the generic function-pointer type so the compiler accepts the signature change.
        const auto rtlGetVersion =
            reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void (*)()>(proc));
        RTL_OSVERSIONINFOW version{};
        version.dwOSVersionInfoSize = sizeof(version);
        if (rtlGetVersion(&version) != 0) return false;
        return windowsBuildExcludesFromCapture(version.dwMajorVersion, version.dwMinorVersion,
                                               version.dwBuildNumber);
    }();
    return supported;
}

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
