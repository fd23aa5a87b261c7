#pragma once

#include "messenger.h"

#include <QPointer>

namespace tarvex {

// A named method channel on one window instance's messenger.
class MethodChannel {
public:
    MethodChannel(Messenger* messenger, QString name)
        : messenger_(messenger), name_(std::move(name)) {}

    const QString& name() const { return name_; }

    // Application side (a coroutine: parameters are taken by value so they
    // outlive the caller's temporaries). Returns the success value; throws PlatformException on
    // an error reply and MissingPluginException when nothing implements the method.
    QCoro::Task<Value> invokeMethod(QString method, Value arguments = {}) const;

    // Host side.
    void setMethodCallHandler(MethodCallHandler handler) const;

private:
    QPointer<Messenger> messenger_;
    QString name_;
};

}  // namespace tarvex
