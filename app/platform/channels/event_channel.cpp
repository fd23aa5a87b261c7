#include "event_channel.h"

namespace tarvex {

void EventSubscription::cancel() {
    if (cancelled_) return;
    cancelled_ = true;
    if (messenger_) messenger_->cancelListen(channel_, generation_);
}

std::unique_ptr<EventSubscription> EventChannel::listen(EventCallbacks callbacks,
                                                        Value arguments) const {
    if (!messenger_) return nullptr;
    const quint64 generation =
        messenger_->listen(name_, std::move(arguments), std::move(callbacks));
    return std::make_unique<EventSubscription>(messenger_.data(), name_, generation);
}

void EventChannel::setStreamHandler(std::optional<StreamHandler> handler) const {
    if (messenger_) messenger_->setStreamHandler(name_, std::move(handler));
}

}  // namespace tarvex
