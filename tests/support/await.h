#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace tarvex::test {

// Runs the event loop until the task finishes and returns its result; an
// exception the task ends with is rethrown here. Gives up after a minute, so a
// lost wake-up fails the test instead of hanging it.
template <typename T>
T await(QCoro::Task<T>&& task) {
    constexpr bool kVoid = std::is_void_v<T>;
    std::optional<std::conditional_t<kVoid, bool, T>> result;
    std::exception_ptr error;
    auto runner = [&]() -> QCoro::Task<> {
        try {
            if constexpr (kVoid) {
                co_await std::move(task);
                result.emplace(true);
            } else {
                result.emplace(co_await std::move(task));
            }
        } catch (...) {
            error = std::current_exception();
        }
    };
    auto running = runner();
    QDeadlineTimer deadline(std::chrono::minutes(1));
    while (!result && !error && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    if (error) std::rethrow_exception(error);
    if (!result) throw std::runtime_error("task did not finish within a minute");
    if constexpr (!kVoid) return std::move(*result);
}

// Lets work that waited on real timers of objects just destroyed wake, find them gone and end,
// so no coroutine is left suspended when the test ends.
inline void letPendingWorkEnd(std::chrono::milliseconds span = std::chrono::milliseconds(400)) {
    QDeadlineTimer deadline(span);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
}

// Runs the event loop until the condition holds or the time is up; returns the condition.
inline bool runUntil(const std::function<bool()>& condition,
                     std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    QDeadlineTimer deadline(limit);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Lets queued events run, without waiting for anything in particular.
inline void drainEvents(int rounds = 5) {
    for (int i = 0; i < rounds; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace tarvex::test
