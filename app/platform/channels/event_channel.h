#pragma once

#include "messenger.h"

#include <QPointer>

#include <memory>

namespace tarvex {

// An active listen on an event channel; cancels it when destroyed.
class EventSubscription {
public:
    EventSubscription(Messenger* messenger, QString channel, quint64 generation)
        : messenger_(messenger), channel_(std::move(channel)), generation_(generation) {}
    ~EventSubscription() { cancel(); }
    EventSubscription(const EventSubscription&) = delete;
    EventSubscription& operator=(const EventSubscription&) = delete;

    void cancel();

private:
    QPointer<Messenger> messenger_;
    QString channel_;
    quint64 generation_;
    bool cancelled_ = false;
};

// A named event stream on one window instance's messenger.
class EventChannel {
public:
    EventChannel(Messenger* messenger, QString name)
        : messenger_(messenger), name_(std::move(name)) {}

    const QString& name() const { return name_; }

    // Application side: one listener per channel; a new listen replaces the old one.
    std::unique_ptr<EventSubscription> listen(EventCallbacks callbacks, Value arguments = {}) const;

    // Host side.
    void setStreamHandler(std::optional<StreamHandler> handler) const;

private:
    QPointer<Messenger> messenger_;
    QString name_;
};

}  // namespace tarvex
