#include "method_channel.h"

namespace tarvex {

QCoro::Task<Value> MethodChannel::invokeMethod(QString method, Value arguments) const {
    if (!messenger_) throw MissingPluginException(name_, method);
    const QString channel = name_;
    // Named, not a temporary: GCC 12 destroys temporaries inside co_await expressions twice.
    MethodCall call{method, std::move(arguments)};
    MethodResult result = co_await messenger_->send(channel, std::move(call));
    switch (result.kind()) {
        case MethodResult::Kind::Success:
            co_return result.value();
        case MethodResult::Kind::Error:
            throw PlatformException(result.errorCode(), result.errorMessage());
        case MethodResult::Kind::NotImplemented:
            break;
    }
    throw MissingPluginException(channel, method);
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler) const {
    if (messenger_) messenger_->setMethodCallHandler(name_, std::move(handler));
}

}  // namespace tarvex
