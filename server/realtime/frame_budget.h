#pragma once

#include <QHash>
#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <functional>

namespace tarvex::server {

// How many bytes of realtime frames an account may send, over all its connections: a bucket
// per account that holds capacityBytes and refills at bytesPerSecond. Every frame is read,
// decoded and parsed on the network thread, at a cost that grows with its size; without a
// budget one account sending large frames back to back keeps that thread busy and everyone
// else waiting. A frame that does not fit is still charged (down to one capacity of debt), so
// that an account which keeps sending pays for it before it may connect again. Use on one
// thread.
class FrameBudget {
public:
    struct Limits {
        // A few of the largest frames in a row (screenshots) always fit.
        qint64 capacityBytes = 48 * 1024 * 1024;
        // Far above live audio (43 kB/s as base64) with a screenshot every few seconds.
        qint64 bytesPerSecond = 2 * 1024 * 1024;
    };

    FrameBudget();
    explicit FrameBudget(Limits limits, std::function<qint64()> nowMs = {});

    // Charges a frame of `bytes` to `account`; false when it did not fit.
    bool charge(const QString& account, qint64 bytes);
    // Whether `account` owes more than it has: it may not open a connection until it has
    // paid off.
    bool inDebt(const QString& account) const;

    const Limits& limits() const { return limits_; }
    // Accounts with a bucket of their own: those seen lately (for tests).
    std::size_t trackedAccounts() const { return std::size_t(buckets_.size()); }

private:
    struct Bucket {
        qint64 balance = 0;
        qint64 atMs = 0;
    };
    qint64 balanceNow(const Bucket& bucket, qint64 now) const;
    void dropFullBuckets(qint64 now);

    Limits limits_;
    std::function<qint64()> now_;
    QHash<QString, Bucket> buckets_;  // accounts without one have a full bucket
};

}  // namespace tarvex::server
