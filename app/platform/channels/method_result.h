#pragma once

#include "value.h"

#include <QString>

#include <stdexcept>

namespace tarvex {

struct MethodCall {
    QString method;
    Value arguments;
};

// The three replies a channel handler can give.
class MethodResult {
public:
    enum class Kind { Success, Error, NotImplemented };

    static MethodResult success(Value value = {}) {
        return {Kind::Success, std::move(value), {}, {}};
    }
    static MethodResult error(QString code, QString message = {}, Value details = {}) {
        return {Kind::Error, std::move(details), std::move(code), std::move(message)};
    }
    static MethodResult notImplemented() { return {Kind::NotImplemented, {}, {}, {}}; }

    Kind kind() const { return kind_; }
    bool isSuccess() const { return kind_ == Kind::Success; }
    // The success value, or the error details.
    const Value& value() const { return value_; }
    const QString& errorCode() const { return code_; }
    const QString& errorMessage() const { return message_; }

private:
    MethodResult(Kind k, Value v, QString code, QString message)
        : kind_(k), value_(std::move(v)), code_(std::move(code)), message_(std::move(message)) {}

    Kind kind_;
    Value value_;
    QString code_;
    QString message_;
};

// Thrown to the caller of a channel method when the handler replied with an error.
class PlatformException : public std::runtime_error {
public:
    PlatformException(const QString& code, const QString& message)
        : std::runtime_error(
              QStringLiteral("PlatformException(%1, %2)").arg(code, message).toStdString()),
          code_(code),
          message_(message) {}
    const QString& code() const { return code_; }
    const QString& message() const { return message_; }

private:
    QString code_;
    QString message_;
};

// Thrown when no handler answers the method on that channel.
class MissingPluginException : public std::runtime_error {
public:
    MissingPluginException(const QString& channel, const QString& method)
        : std::runtime_error(
              QStringLiteral("MissingPluginException(No implementation found for method %1 on "
                             "channel %2)")
                  .arg(method, channel)
                  .toStdString()) {}
};

}  // namespace tarvex
