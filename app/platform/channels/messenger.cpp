#include "messenger.h"

#include "app/support/callback_awaiter.h"

#include <QPointer>
#include <QTimer>

namespace tarvex {

Messenger::Messenger(QObject* parent) : QObject(parent), sinkTarget_(SinkTarget::create(this)) {}

Messenger::~Messenger() {
    sinkTarget_->detach();
}

void Messenger::setMethodCallHandler(const QString& channel, MethodCallHandler handler) {
    if (handler)
        methodHandlers_.insert(channel, std::move(handler));
    else
        methodHandlers_.remove(channel);
}

void Messenger::setStreamHandler(const QString& channel, std::optional<StreamHandler> handler) {
    if (handler)
        streamHandlers_.insert(channel, std::move(*handler));
    else
        streamHandlers_.remove(channel);
}

QCoro::Task<MethodResult> Messenger::send(QString channel, MethodCall call) {
    QPointer<Messenger> self(this);
    std::function<void(std::function<void(MethodResult)>)> deliver =
        [self, channel, call = std::move(call)](std::function<void(MethodResult)> reply) {
            QTimer::singleShot(0, self.data(), [self, channel, call, reply] {
                if (!self) return;
                const auto handler = self->methodHandlers_.value(channel);
                if (!handler) {
                    reply(MethodResult::notImplemented());
                    return;
                }
                handler(call, reply);
            });
        };
    MethodResult result = co_await awaitCallback<MethodResult>(std::move(deliver));
    co_return result;
}

quint64 Messenger::listen(const QString& channel, Value arguments, EventCallbacks callbacks) {
    const quint64 generation = nextGeneration_++;
    listeners_.insert(channel, Listener{generation, std::move(callbacks)});
    QPointer<Messenger> self(this);
    QTimer::singleShot(0, this, [self, channel, generation, arguments = std::move(arguments)] {
        if (!self) return;
        auto listener = self->listeners_.find(channel);
        if (listener == self->listeners_.end() || listener->generation != generation) return;
        auto handler = self->streamHandlers_.find(channel);
        if (handler == self->streamHandlers_.end() || !handler->onListen) {
            self->deliver(channel, generation, EventKind::Error, {}, QStringLiteral("error"),
                          QStringLiteral("No stream handler on channel ") + channel);
            return;
        }
        auto sink =
            std::shared_ptr<EventSink>(new EventSink(self->sinkTarget_, channel, generation));
        if (auto refusal = handler->onListen(arguments, sink)) {
            self->deliver(channel, generation, EventKind::Error, {}, refusal->errorCode(),
                          refusal->errorMessage());
        }
    });
    return generation;
}

void Messenger::cancelListen(const QString& channel, quint64 generation, Value arguments) {
    auto listener = listeners_.find(channel);
    if (listener == listeners_.end() || listener->generation != generation) return;
    listeners_.erase(listener);
    QPointer<Messenger> self(this);
    QTimer::singleShot(0, this, [self, channel, arguments = std::move(arguments)] {
        if (!self) return;
        auto handler = self->streamHandlers_.find(channel);
        if (handler != self->streamHandlers_.end() && handler->onCancel)
            handler->onCancel(arguments);
    });
}

void Messenger::deliver(const QString& channel, quint64 generation, EventKind kind,
                        const Value& value, const QString& code, const QString& message) {
    auto listener = listeners_.find(channel);
    if (listener == listeners_.end() || listener->generation != generation) return;
    // Copy: a callback may cancel the subscription and so erase the listener.
    const EventCallbacks callbacks = listener->callbacks;
    switch (kind) {
        case EventKind::Event:
            if (callbacks.onEvent) callbacks.onEvent(value);
            break;
        case EventKind::Error:
            if (callbacks.onError) callbacks.onError(code, message);
            break;
        case EventKind::Done:
            listeners_.erase(listeners_.find(channel));
            if (callbacks.onDone) callbacks.onDone();
            break;
    }
}

void EventSink::success(const Value& event) {
    post(Messenger::EventKind::Event, event, {}, {});
}

void EventSink::error(const QString& code, const QString& message) {
    post(Messenger::EventKind::Error, {}, code, message);
}

void EventSink::endOfStream() {
    post(Messenger::EventKind::Done, {}, {}, {});
}

void EventSink::post(Messenger::EventKind kind, const Value& value, const QString& code,
                     const QString& message) {
    // Queued events to one receiver keep their order.
    target_->post([channel = channel_, generation = generation_, kind, value, code,
                   message](Messenger& messenger) {
        messenger.deliver(channel, generation, kind, value, code, message);
    });
}

}  // namespace tarvex
