#pragma once

#include <QString>

#include <exception>

namespace tarvex {

// The message of a caught exception, for the status and error lines.
inline QString exceptionText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

}  // namespace tarvex
