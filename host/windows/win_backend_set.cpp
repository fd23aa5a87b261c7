// The Windows backends, wired without Qt so the cross-compile check links all of them.

#include "app/platform/hotkeys/win_hotkey_grabber.h"
#include "host/backends/native_backend_set.h"
#include "host/windows/win_capture_protection.h"
#include "host/windows/win_text_insertion.h"
#include "host/windows/win_wasapi_loopback.h"
#include "host/windows/win_window_effects.h"

namespace tarvex::host {

NativeBackendSet nativeBackendSet() {
    NativeBackendSet b;
    b.captureProtection = std::make_shared<WinCaptureProtectionBackend>();
    b.textInsertion = std::make_shared<WinTextInsertionBackend>();
    b.nativeAcrylic = [](std::uintptr_t window, std::uint32_t tint) {
        return enableAcrylicBackdrop(window, tint);
    };
    b.decorateWindow = [](NativeWindow window) { applyTitleBarTheme(window); };
    b.redecorationTarget = [](std::string_view eventType,
                              void* message) -> std::optional<NativeWindow> {
        if (eventType != "windows_generic_MSG") return std::nullopt;
        const NativeWindow target = themeChangeTarget(message);
        if (!target) return std::nullopt;
        return target;
    };
    b.loopbackDevice = [] { return std::make_unique<WasapiLoopbackDevice>(); };
    b.hotkeyGrabber = [] { return std::make_unique<WinHotkeyGrabber>(); };
    return b;
}

}  // namespace tarvex::host
