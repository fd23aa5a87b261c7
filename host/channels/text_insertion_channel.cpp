#include "text_insertion_channel.h"

#include "app/platform/channels/method_channel.h"

#include <QPointer>
#include <QWidget>

namespace tarvex::host {

void registerTextInsertionChannel(Messenger* messenger, QWidget* boundWindow,
                                  std::shared_ptr<TextInsertionBackend> backend) {
    if (!messenger || !boundWindow || !backend) return;
    backend->ensureForegroundTracking();
    QPointer<QWidget> window(boundWindow);
    MethodChannel(messenger, QStringLiteral("tarvex/text_insertion"))
        .setMethodCallHandler([window, backend](const MethodCall& call, MethodReply reply) {
            if (call.method != QLatin1String("paste_text")) {
                reply(MethodResult::notImplemented());
                return;
            }
            QString text;
            if (const Value* v = call.arguments.toMap().find(QStringLiteral("text"));
                v && v->isString())
                text = v->toString();
            if (text.isEmpty() || !window) {
                reply(MethodResult::success(false));
                return;
            }
            const QByteArray utf8 = text.toUtf8();
            backend->pasteText(NativeWindow(window->winId()), utf8.toStdString(),
                               [reply](bool sent) { reply(MethodResult::success(sent)); });
        });
}

}  // namespace tarvex::host
