#pragma once

#include <QPointer>

#include <utility>

namespace tarvex {

// Raises a flag of an owner for as long as a scope (often a coroutine) runs and lowers it however
// the scope ends. The owner may be deleted while the scope waits; then the flag is left alone,
// since it went with the owner.
template <typename Owner>
class ScopedFlag {
public:
    ScopedFlag(QPointer<Owner> owner, bool Owner::*flag) : owner_(std::move(owner)), flag_(flag) {
        if (owner_) owner_.data()->*flag_ = true;
    }
    ~ScopedFlag() {
        if (owner_) owner_.data()->*flag_ = false;
    }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

private:
    QPointer<Owner> owner_;
    bool Owner::*flag_;
};

}  // namespace tarvex
