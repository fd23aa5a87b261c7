#pragma once

#include "method_result.h"
#include "value.h"

#include "common/owner_link.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace tarvex {

using MethodReply = std::function<void(MethodResult)>;
// Host-side handler: answers by calling `reply` exactly once, now or later.
using MethodCallHandler = std::function<void(const MethodCall&, MethodReply reply)>;

class EventSink;

// Host-side handler of an event stream.
struct StreamHandler {
    // Returns an error result to refuse the listen, or nothing.
    std::function<std::optional<MethodResult>(const Value& arguments, std::shared_ptr<EventSink>)>
        onListen;
    std::function<void(const Value& arguments)> onCancel;
};

// Application-side receiver of an event stream.
struct EventCallbacks {
    std::function<void(const Value&)> onEvent;
    std::function<void(const QString& code, const QString& message)> onError;
    std::function<void()> onDone;
};

// One window instance's end of the native channels. The host installs handlers
// by channel name; the application sends calls and listens to streams. Calls
// and replies are delivered through the event loop, never re-entrantly.
class Messenger : public QObject {
    Q_OBJECT
public:
    explicit Messenger(QObject* parent = nullptr);
    ~Messenger() override;

    void setMethodCallHandler(const QString& channel, MethodCallHandler handler);
    void setStreamHandler(const QString& channel, std::optional<StreamHandler> handler);

    // A channel without a handler answers not-implemented.
    QCoro::Task<MethodResult> send(QString channel, MethodCall call);

    // Starts listening; returns the subscription's generation, which `cancelListen` takes.
    quint64 listen(const QString& channel, Value arguments, EventCallbacks callbacks);
    void cancelListen(const QString& channel, quint64 generation, Value arguments = {});

private:
    friend class EventSink;
    struct Listener {
        quint64 generation = 0;
        EventCallbacks callbacks;
    };
    using SinkTarget = OwnerLink<Messenger>;

    enum class EventKind { Event, Error, Done };
    void deliver(const QString& channel, quint64 generation, EventKind kind, const Value& value,
                 const QString& code, const QString& message);

    QHash<QString, MethodCallHandler> methodHandlers_;
    QHash<QString, StreamHandler> streamHandlers_;
    QHash<QString, Listener> listeners_;
    quint64 nextGeneration_ = 1;
    std::shared_ptr<SinkTarget> sinkTarget_;
};

// Sends events to the application side of one stream. May be called from any
// thread; events arrive on the messenger's thread in the order they were sent.
// Events of a cancelled or replaced listen are dropped.
class EventSink {
public:
    void success(const Value& event);
    void error(const QString& code, const QString& message);
    void endOfStream();

private:
    friend class Messenger;
    EventSink(std::shared_ptr<Messenger::SinkTarget> target, QString channel, quint64 generation)
        : target_(std::move(target)), channel_(std::move(channel)), generation_(generation) {}
    void post(Messenger::EventKind kind, const Value& value, const QString& code,
              const QString& message);

    std::shared_ptr<Messenger::SinkTarget> target_;
    QString channel_;
    quint64 generation_;
};

}  // namespace tarvex
