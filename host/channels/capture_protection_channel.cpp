#include "capture_protection_channel.h"

#include "app/platform/channels/method_channel.h"
#include "host/channels/capture_exclusion_keeper.h"

#include <QPointer>
#include <QWidget>

namespace tarvex::host {

void registerCaptureProtectionChannel(Messenger* messenger, QWidget* boundWindow,
                                      std::shared_ptr<CaptureProtectionBackend> backend,
                                      std::shared_ptr<CaptureExclusionKeeper> keeper) {
    if (!messenger || !boundWindow || !backend) return;
    QPointer<QWidget> window(boundWindow);
    MethodChannel(messenger, QStringLiteral("tarvex/capture_protection"))
        .setMethodCallHandler([window, backend, keeper](const MethodCall& call, MethodReply reply) {
            // The handle is read per call: the platform may re-create the native window.
            const NativeWindow handle = window ? NativeWindow(window->winId()) : 0;
            if (call.method == QLatin1String("set_exclude_from_capture")) {
                const bool exclude = call.arguments.isBool() ? call.arguments.toBool() : true;
                const std::uint32_t affinity =
                    exclude ? kAffinityExcludeFromCapture : kAffinityNone;
                bool ok = false;
                if (handle)
                    ok = keeper ? keeper->request(window, affinity)
                                : backend->setDisplayAffinity(handle, affinity);
                reply(MethodResult::success(ok));
            } else if (call.method == QLatin1String("get_exclude_from_capture")) {
                const auto affinity = handle ? backend->displayAffinity(handle) : std::nullopt;
                reply(MethodResult::success(
                    exclusionInForce(handle && backend->canExcludeFromCapture(), affinity)));
            } else {
                reply(MethodResult::notImplemented());
            }
        });
}

}  // namespace tarvex::host
