#include "server/auth/login_rate_limiter.h"

#include <algorithm>
#include <stdexcept>

namespace tarvex::server {
namespace {

qint64 steadyNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

LoginRateLimiter::LoginRateLimiter(int maxFailures, std::chrono::seconds window,
                                   std::chrono::seconds lockout, std::function<qint64()> nowSeconds,
                                   std::size_t maxKeys)
    : maxFailures_(maxFailures),
      window_(window.count()),
      lockout_(lockout.count()),
      now_(std::move(nowSeconds)),
      maxKeys_(maxKeys) {
    if (maxFailures_ < 1) throw std::invalid_argument("maxFailures must be at least 1");
    if (window_ < 1 || lockout_ < 1)
        throw std::invalid_argument("window and lockout must be positive");
    if (maxKeys_ < 1) throw std::invalid_argument("maxKeys must be at least 1");
    if (!now_) now_ = steadyNow;
}

bool LoginRateLimiter::allowed(const QString& key) const {
    const qint64 now = now_();
    const std::lock_guard lock(mutex_);
    const auto it = entries_.constFind(key);
    return it == entries_.cend() || !isLocked(*it, now);
}

LoginRateLimiter::Entry& LoginRateLimiter::entryFor(const QString& key, qint64 now) {
    if (now - lastSweep_ >= window_) {
        dropStale(now);
        lastSweep_ = now;
    }
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        if (entries_.size() >= static_cast<qsizetype>(maxKeys_)) {
            dropStale(now);
            if (entries_.size() >= static_cast<qsizetype>(maxKeys_)) evictOne(now);
        }
        it = entries_.insert(key, Entry{});
    }
    return *it;
}

void LoginRateLimiter::failLocked(Entry& entry, qint64 now, int maxFailures) {
    // Attempts refused during a lockout neither count nor extend it.
    if (isLocked(entry, now)) return;
    if (entry.lockedUntil != 0) {
        // Lockout served: start afresh.
        entry.failures.clear();
        entry.lockedUntil = 0;
    }
    entry.lastFailure = now;
    auto& failures = entry.failures;
    failures.erase(failures.begin(), std::find_if(failures.begin(), failures.end(),
                                                  [&](qint64 t) { return now - t < window_; }));
    failures.push_back(now);
    if (static_cast<int>(failures.size()) >= maxFailures) {
        entry.lockedUntil = now + lockout_;
        failures.clear();
    }
}

int LoginRateLimiter::recentFailures(const Entry& entry, qint64 now) const {
    return static_cast<int>(std::count_if(entry.failures.begin(), entry.failures.end(),
                                          [&](qint64 t) { return now - t < window_; }));
}

void LoginRateLimiter::recordFailure(const QString& key) {
    const qint64 now = now_();
    const std::lock_guard lock(mutex_);
    failLocked(entryFor(key, now), now, maxFailures_);
}

bool LoginRateLimiter::tryBegin(const std::vector<Limit>& keys) {
    const qint64 now = now_();
    const std::lock_guard lock(mutex_);
    for (const Limit& limit : keys) {
        const auto it = entries_.constFind(limit.key);
        if (it == entries_.cend()) continue;
        const int max = limit.maxFailures > 0 ? limit.maxFailures : maxFailures_;
        if (isLocked(*it, now) || recentFailures(*it, now) + it->inFlight >= max) return false;
    }
    for (const Limit& limit : keys) ++entryFor(limit.key, now).inFlight;
    return true;
}

void LoginRateLimiter::finish(const std::vector<Limit>& keys, bool success,
                              const std::vector<QString>& clearedOnSuccess) {
    const qint64 now = now_();
    const std::lock_guard lock(mutex_);
    for (const Limit& limit : keys) {
        Entry& entry = entryFor(limit.key, now);
        if (entry.inFlight > 0) --entry.inFlight;
        if (success) {
            if (std::find(clearedOnSuccess.begin(), clearedOnSuccess.end(), limit.key) !=
                clearedOnSuccess.end()) {
                entry.failures.clear();
                entry.lockedUntil = 0;
            }
        } else {
            failLocked(entry, now, limit.maxFailures > 0 ? limit.maxFailures : maxFailures_);
        }
        if (entry.inFlight == 0 && entry.failures.empty() && entry.lockedUntil == 0)
            entries_.remove(limit.key);
    }
}

void LoginRateLimiter::cancel(const std::vector<Limit>& keys) {
    const std::lock_guard lock(mutex_);
    for (const Limit& limit : keys) {
        const auto it = entries_.find(limit.key);
        if (it == entries_.end()) continue;
        if (it->inFlight > 0) --it->inFlight;
        if (it->inFlight == 0 && it->failures.empty() && it->lockedUntil == 0) entries_.erase(it);
    }
}

void LoginRateLimiter::recordSuccess(const QString& key) {
    const std::lock_guard lock(mutex_);
    entries_.remove(key);
}

std::size_t LoginRateLimiter::trackedKeys() const {
    const std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(entries_.size());
}

bool LoginRateLimiter::isStale(const Entry& entry, qint64 now) const {
    return entry.inFlight == 0 && !isLocked(entry, now) && now - entry.lastFailure >= window_;
}

void LoginRateLimiter::dropStale(qint64 now) {
    entries_.removeIf(
        [&](const QHash<QString, Entry>::iterator& it) { return isStale(it.value(), now); });
}

// Linear, but only runs when the table is full of live keys, and each call
// already follows a failed password check that costs far more.
void LoginRateLimiter::evictOne(qint64 now) {
    auto victim = entries_.end();
    bool victimLocked = true;
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        // An attempt in flight is finished against its entry; evicting it would lose the count.
        if (it->inFlight > 0) continue;
        const bool locked = isLocked(*it, now);
        // An unlocked key is always evicted before a locked one, so flooding the
        // table with new keys cannot cheaply lift someone's lockout.
        if (victim == entries_.end() || (victimLocked && !locked) ||
            (locked == victimLocked && it->lastFailure < victim->lastFailure)) {
            victim = it;
            victimLocked = locked;
        }
    }
    if (victim != entries_.end()) entries_.erase(victim);
}

}  // namespace tarvex::server
