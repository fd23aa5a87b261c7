#pragma once

#include <QString>

#include <stdexcept>

namespace tarvex {

// An operation cannot run in the current state (no permission, the host refused, ...).
// what() is the message alone, as it goes into the user's status line.
class StateError : public std::runtime_error {
public:
    explicit StateError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

}  // namespace tarvex
