#pragma once

#include <QHash>
#include <QString>
#include <QtGlobal>

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace tarvex::server {

// Slows down password guessing: a key (such as "ip|account") that fails
// maxFailures times within a sliding window is refused until the lockout has
// passed. Memory stays bounded: stale keys are dropped and at most maxKeys are
// tracked, evicting the least recently failed (unlocked ones first).
// Safe to use from several threads.
class LoginRateLimiter {
public:
    static constexpr std::size_t kDefaultMaxKeys = 10000;

    // nowSeconds should be monotonic; it defaults to the steady clock.
    explicit LoginRateLimiter(int maxFailures = 5,
                              std::chrono::seconds window = std::chrono::minutes{5},
                              std::chrono::seconds lockout = std::chrono::minutes{5},
                              std::function<qint64()> nowSeconds = {},
                              std::size_t maxKeys = kDefaultMaxKeys);

    bool allowed(const QString& key) const;
    void recordFailure(const QString& key);
    void recordSuccess(const QString& key);

    // Number of keys currently remembered.
    std::size_t trackedKeys() const;

private:
    struct Entry {
        std::vector<qint64> failures;  // times of recent failures, oldest first
        qint64 lockedUntil = 0;
        qint64 lastFailure = 0;
    };

    bool isLocked(const Entry& entry, qint64 now) const { return entry.lockedUntil > now; }
    bool isStale(const Entry& entry, qint64 now) const;
    void dropStale(qint64 now);
    void evictOne(qint64 now);

    int maxFailures_;
    qint64 window_;
    qint64 lockout_;
    std::function<qint64()> now_;
    std::size_t maxKeys_;

    mutable std::mutex mutex_;
    QHash<QString, Entry> entries_;
    qint64 lastSweep_ = 0;
};

}  // namespace tarvex::server
