#pragma once

#include <QTimer>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace tarvex {

namespace detail {

template <typename T>
struct CallbackState {
    std::optional<T> value;
    std::coroutine_handle<> waiter;
};

// Suspends the caller until the operation reports. The resumption is posted to
// the event loop rather than run inside the report, so whatever reported (a
// signal emission, a reply function) has unwound before the caller goes on and
// may free the objects involved.
template <typename T>
class CallbackAwaitable {
public:
    explicit CallbackAwaitable(std::function<void(std::function<void(T)>)> start)
        : start_(std::move(start)), state_(std::make_shared<CallbackState<T>>()) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter) {
        state_->waiter = waiter;
        start_([state = state_](T value) {
            if (state->value.has_value()) return;  // the first report wins
            state->value = std::move(value);
            QTimer::singleShot(0, [state] { state->waiter.resume(); });
        });
    }
    T await_resume() { return std::move(*state_->value); }

private:
    std::function<void(std::function<void(T)>)> start_;
    std::shared_ptr<CallbackState<T>> state_;
};

}  // namespace detail

// Starts an operation that reports through a callback and waits for it. The
// callback must be invoked on the thread that awaits; it may be invoked inside
// `start` and still resumes the caller only from the event loop.
template <typename T>
QCoro::Task<T> awaitCallback(std::function<void(std::function<void(T)>)> start) {
    detail::CallbackAwaitable<T> awaitable(std::move(start));
    T result = co_await awaitable;
    co_return result;
}

// Refuses a lambda (or anything else that is not the std::function itself). GCC 12 destroys a
// lambda written inside a co_await operand twice, releasing its captures one time too many: name
// the callable as a std::function first and pass that, as in
//   std::function<void(std::function<void(bool)>)> start = [...](auto done) { ... };
//   co_await awaitCallback<bool>(std::move(start));
template <typename T, typename Start>
requires(!std::is_same_v<std::remove_cvref_t<Start>, std::function<void(std::function<void(T)>)>>)
    QCoro::Task<T> awaitCallback(Start&& start)
= delete;

// Lets the event loop run once before the caller goes on.
QCoro::Task<> nextEventLoopTurn();

}  // namespace tarvex
