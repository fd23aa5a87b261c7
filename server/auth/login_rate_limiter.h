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

// Slows down password guessing: a key (such as "account|ana" or "address|10.0.0.1") that fails
// maxFailures times within a sliding window is refused until the lockout has
// passed. Attempts can be reserved before the password check (tryBegin), so that parallel
// attempts count against the limit while they run. Memory stays bounded: stale keys are dropped and
// at most maxKeys are tracked, evicting the least recently failed (unlocked ones first). Safe to
// use from several threads.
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

    // One key of an attempt, with its own failure limit (0: the limiter's).
    struct Limit {
        QString key;
        int maxFailures = 0;
    };
    // Reserves an attempt under every key before the password is checked, so that parallel
    // attempts cannot all get past a limit that only counts finished ones: refused (nothing
    // reserved) when a key is locked or its recent failures plus the attempts in flight already
    // reach its limit. Every successful call must be followed by one finish() with the same keys.
    bool tryBegin(const std::vector<Limit>& keys);
    // Ends a reserved attempt: a failure counts under every key; a success clears the keys in
    // `clearedOnSuccess` (the others keep their failures until the window passes).
    void finish(const std::vector<Limit>& keys, bool success,
                const std::vector<QString>& clearedOnSuccess = {});
    // Gives back a reserved attempt whose password was never checked: nothing counts.
    void cancel(const std::vector<Limit>& keys);

    // Number of keys currently remembered.
    std::size_t trackedKeys() const;
    int maxFailures() const { return maxFailures_; }

private:
    struct Entry {
        std::vector<qint64> failures;  // times of recent failures, oldest first
        qint64 lockedUntil = 0;
        qint64 lastFailure = 0;
        int inFlight = 0;  // reserved attempts not finished yet
    };

    bool isLocked(const Entry& entry, qint64 now) const { return entry.lockedUntil > now; }
    bool isStale(const Entry& entry, qint64 now) const;
    void dropStale(qint64 now);
    void evictOne(qint64 now);
    int recentFailures(const Entry& entry, qint64 now) const;
    Entry& entryFor(const QString& key, qint64 now);
    void failLocked(Entry& entry, qint64 now, int maxFailures);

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
