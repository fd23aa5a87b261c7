#pragma once

#include "app/support/exception_text.h"
#include "app/support/log_categories.h"

#include <QLoggingCategory>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace tarvex {

// Where a best-effort failure is logged; windowing unless a site says otherwise.
using LogCategory = const QLoggingCategory& (*)();

namespace best_effort_detail {

inline void logFailure(LogCategory category, const char* tag, std::exception_ptr error) {
    qCWarning(category).noquote()
        << QStringLiteral("[%1] failed: %2").arg(QLatin1String(tag), exceptionText(error));
}

}  // namespace best_effort_detail

// Runs `fn` for something that may fail without harm (a window system that refuses, a main window
// that is gone). A failure leaves one warning line with the tag and what went wrong. A function
// with a result gives it, or nothing when it failed; one without tells whether it ran through.
template <typename Fn>
auto bestEffort(const char* tag, Fn&& fn, LogCategory category = lcWindowing) {
    using R = std::invoke_result_t<Fn&>;
    if constexpr (std::is_void_v<R>) {
        try {
            fn();
            return true;
        } catch (...) {
            best_effort_detail::logFailure(category, tag, std::current_exception());
            return false;
        }
    } else {
        try {
            return std::optional<R>(fn());
        } catch (...) {
            best_effort_detail::logFailure(category, tag, std::current_exception());
            return std::optional<R>();
        }
    }
}

// The awaiting form: awaits `task`; a failure leaves one warning line and gives nothing (false
// for a task without a result). Name the task in a local before passing it.
template <typename T>
QCoro::Task<std::conditional_t<std::is_void_v<T>, bool, std::optional<T>>> bestEffortAwait(
    const char* tag, QCoro::Task<T> task, LogCategory category = lcWindowing) {
    std::exception_ptr error;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            co_return true;
        } else {
            co_return std::optional<T>(co_await std::move(task));
        }
    } catch (...) {
        error = std::current_exception();
    }
    best_effort_detail::logFailure(category, tag, error);
    if constexpr (std::is_void_v<T>)
        co_return false;
    else
        co_return std::nullopt;
}

// For a step that runs again and again (on every layout pass, every frame) and may keep failing:
// the first failure of a run is logged, the rest only counted, and when the step works again one
// line says how many more failed, so a refusing window system cannot flood the log.
class BestEffortSeries {
public:
    explicit BestEffortSeries(const char* tag, LogCategory category = lcWindowing)
        : tag_(tag), category_(category) {}

    // Runs `fn` as bestEffort does (same result), with the run's logging.
    template <typename Fn>
    auto operator()(Fn&& fn) {
        using R = std::invoke_result_t<Fn&>;
        try {
            if constexpr (std::is_void_v<R>) {
                fn();
                succeeded();
                return true;
            } else {
                std::optional<R> result(fn());
                succeeded();
                return result;
            }
        } catch (...) {
            failed(std::current_exception());
            if constexpr (std::is_void_v<R>)
                return false;
            else
                return std::optional<R>();
        }
    }

    // Failures of the current run after its first (logged) one.
    int unloggedFailures() const { return repeats_; }

private:
    void failed(std::exception_ptr error) {
        if (failing_) {
            ++repeats_;
            return;
        }
        failing_ = true;
        best_effort_detail::logFailure(category_, tag_, error);
    }
    void succeeded() {
        if (failing_ && repeats_ > 0)
            qCWarning(category_).noquote()
                << QStringLiteral("[%1] failed %2 more times, works again")
                       .arg(QLatin1String(tag_))
                       .arg(repeats_);
        failing_ = false;
        repeats_ = 0;
    }

    const char* tag_;
    LogCategory category_;
    bool failing_ = false;
    int repeats_ = 0;
};

}  // namespace tarvex
