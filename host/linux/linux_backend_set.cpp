// The Linux backends: X11 for windows and input, PulseAudio for system audio.

#include "host/backends/native_backend_set.h"
#include "host/backends/unsupported_text_insertion.h"
#include "host/linux/pulse_monitor_device.h"
#include "host/x11/x11_capture_protection.h"
#include "host/x11/x11_text_insertion.h"

#include <QGuiApplication>

namespace tarvex::host {

NativeBackendSet nativeBackendSet() {
    NativeBackendSet b;
    b.captureProtection = std::make_shared<X11CaptureProtectionBackend>();
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        auto x11 = std::make_shared<X11TextInsertionBackend>();
        if (x11->isAvailable()) b.textInsertion = x11;
    }
    if (!b.textInsertion) b.textInsertion = std::make_shared<UnsupportedTextInsertionBackend>();
    b.loopbackDevice = [] { return std::make_unique<PulseMonitorDevice>(); };
    return b;
}

}  // namespace tarvex::host
