#include "host_runtime.h"

#include "host/backends/unsupported_text_insertion.h"

#ifdef Q_OS_WIN
#include "host/windows/win_capture_protection.h"
#include "host/windows/win_text_insertion.h"
#include "host/windows/win_wasapi_loopback.h"
#include "host/windows/win_window_effects.h"
#else
#include "host/linux/pulse_monitor_device.h"
#include "host/x11/x11_capture_protection.h"
#include "host/x11/x11_text_insertion.h"

#include <QGuiApplication>
#endif

namespace tarvex::host {

HostBackends platformBackends() {
    HostBackends b;
#ifdef Q_OS_WIN
    b.captureProtection = std::make_shared<WinCaptureProtectionBackend>();
    b.textInsertion = std::make_shared<WinTextInsertionBackend>();
    b.nativeAcrylic = [](std::uintptr_t window, std::uint32_t tint) {
        return enableAcrylicBackdrop(window, tint);
    };
    b.decorateWindow = [](NativeWindow window) { applyTitleBarTheme(window); };
    b.redecorationTarget = [](const QByteArray& eventType,
                              void* message) -> std::optional<NativeWindow> {
        if (eventType != "windows_generic_MSG") return std::nullopt;
        const NativeWindow target = themeChangeTarget(message);
        if (!target) return std::nullopt;
        return target;
    };
    b.loopbackDevice = [] { return std::make_unique<WasapiLoopbackDevice>(); };
#else
    b.captureProtection = std::make_shared<X11CaptureProtectionBackend>();
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        auto x11 = std::make_shared<X11TextInsertionBackend>();
        if (x11->isAvailable()) b.textInsertion = x11;
    }
    if (!b.textInsertion) b.textInsertion = std::make_shared<UnsupportedTextInsertionBackend>();
    b.loopbackDevice = [] { return std::make_unique<PulseMonitorDevice>(); };
#endif
    return b;
}

}  // namespace tarvex::host
