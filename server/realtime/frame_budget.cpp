#include "server/realtime/frame_budget.h"

#include <algorithm>
#include <chrono>

namespace tarvex::server {

namespace {

// Accounts tracked before those with a full bucket again are dropped.
constexpr qsizetype kSweepAbove = 1024;

}  // namespace

FrameBudget::FrameBudget() : FrameBudget(Limits{}) {}

FrameBudget::FrameBudget(Limits limits, std::function<qint64()> nowMs)
    : limits_(limits), now_(std::move(nowMs)) {
    limits_.capacityBytes = std::max<qint64>(limits_.capacityBytes, 1);
    limits_.bytesPerSecond = std::max<qint64>(limits_.bytesPerSecond, 1);
    if (!now_) {
        now_ = [] {
            using namespace std::chrono;
            return qint64(
                duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
        };
    }
}

qint64 FrameBudget::balanceNow(const Bucket& bucket, qint64 now) const {
    const qint64 elapsedMs = std::max<qint64>(now - bucket.atMs, 0);
    // Saturates long before it could overflow: a day refills any capacity.
    const qint64 refill = std::min<qint64>(elapsedMs, 86'400'000) * limits_.bytesPerSecond / 1000;
    return std::min(bucket.balance + refill, limits_.capacityBytes);
}

bool FrameBudget::charge(const QString& account, qint64 bytes) {
    const qint64 now = now_();
    auto it = buckets_.find(account);
    if (it == buckets_.end()) {
        if (buckets_.size() >= kSweepAbove) dropFullBuckets(now);
        it = buckets_.insert(account, Bucket{limits_.capacityBytes, now});
    }
    const qint64 balance = balanceNow(*it, now);
    const bool fits = bytes <= balance;
    it->balance = std::max(balance - std::max<qint64>(bytes, 0), -limits_.capacityBytes);
    it->atMs = now;
    return fits;
}

bool FrameBudget::inDebt(const QString& account) const {
    const auto it = buckets_.constFind(account);
    return it != buckets_.constEnd() && balanceNow(*it, now_()) < 0;
}

void FrameBudget::dropFullBuckets(qint64 now) {
    for (auto it = buckets_.begin(); it != buckets_.end();) {
        if (balanceNow(*it, now) >= limits_.capacityBytes)
            it = buckets_.erase(it);
        else
            ++it;
    }
}

}  // namespace tarvex::server
