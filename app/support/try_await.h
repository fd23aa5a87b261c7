#pragma once

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace tarvex {

// How an awaited task ended: its value, or the exception it ended with.
template <typename T = void>
struct TryResult {
    std::optional<T> value;
    std::exception_ptr error;

    bool ok() const { return error == nullptr; }
};

template <>
struct TryResult<void> {
    std::exception_ptr error;

    bool ok() const { return error == nullptr; }
};

// Awaits `task` and hands back a failure as a value instead of throwing it, so a caller deals with
// it after the await, where it may await again (an exception handler may not).
template <typename T>
QCoro::Task<TryResult<T>> tryAwait(QCoro::Task<T> task) {
    TryResult<T> result;
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            result.value.emplace(co_await std::move(task));
    } catch (...) {
        result.error = std::current_exception();
    }
    co_return result;
}

}  // namespace tarvex
