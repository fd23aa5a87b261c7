#include "host/platform_backends.h"

#include "app/platform/hotkeys/native_hotkey_facility.h"
#include "host/backends/native_backend_set.h"

namespace tarvex::host {

HostBackends hostBackends(NativeBackendSet native) {
    HostBackends b;
    b.captureProtection = std::move(native.captureProtection);
    b.textInsertion = std::move(native.textInsertion);
    b.nativeAcrylic = std::move(native.nativeAcrylic);
    b.decorateWindow = std::move(native.decorateWindow);
    if (native.redecorationTarget) {
        b.redecorationTarget = [target = std::move(native.redecorationTarget)](
                                   const QByteArray& eventType, void* message) {
            return target(std::string_view(eventType.constData(), std::size_t(eventType.size())),
                          message);
        };
    }
    b.loopbackDevice = std::move(native.loopbackDevice);
    if (native.hotkeyGrabber) {
        b.globalHotkeys =
            [grabber = std::move(native.hotkeyGrabber)]() -> std::unique_ptr<GlobalHotkeys> {
            return std::make_unique<NativeHotkeyFacility>(grabber());
        };
    }
    return b;
}

HostBackends platformBackends() {
    return hostBackends(nativeBackendSet());
}

}  // namespace tarvex::host
