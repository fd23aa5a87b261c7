#include "callback_awaiter.h"

namespace tarvex {

QCoro::Task<> nextEventLoopTurn() {
    detail::CallbackAwaitable<bool> awaitable([](std::function<void(bool)> done) { done(true); });
    co_await awaitable;
}

}  // namespace tarvex
