#pragma once

#include <QMetaObject>
#include <QObject>

#include <memory>
#include <mutex>
#include <utility>

namespace tarvex {

// Lets work running on other threads hand results back to a QObject that may be destroyed
// meanwhile. The owner creates one link, keeps it in a shared_ptr that the work captures, and
// calls detach() first thing in its destructor; from then on posts are dropped. A post made
// while the owner lives is queued to the owner's thread, and Qt drops queued calls of a
// receiver deleted before they run.
template <typename Owner>
class OwnerLink {
public:
    static std::shared_ptr<OwnerLink> create(Owner* owner) {
        return std::shared_ptr<OwnerLink>(new OwnerLink(owner));
    }

    OwnerLink(const OwnerLink&) = delete;
    OwnerLink& operator=(const OwnerLink&) = delete;

    void detach() {
        std::lock_guard lock(mutex_);
        owner_ = nullptr;
    }

    // Runs `fn(owner)` on the owner's thread, unless the owner is gone by then.
    template <typename Fn>
    void post(Fn fn) {
        std::lock_guard lock(mutex_);
        Owner* owner = owner_;
        if (!owner) return;
        QMetaObject::invokeMethod(
            owner, [owner, fn = std::move(fn)]() mutable { fn(*owner); }, Qt::QueuedConnection);
    }

    // Runs `fn(owner or nullptr)` right here, with the owner kept alive for the call.
    template <typename Fn>
    auto withOwner(Fn&& fn) {
        std::lock_guard lock(mutex_);
        return std::forward<Fn>(fn)(owner_);
    }

private:
    explicit OwnerLink(Owner* owner) : owner_(owner) {}

    std::mutex mutex_;
    Owner* owner_;
};

}  // namespace tarvex
