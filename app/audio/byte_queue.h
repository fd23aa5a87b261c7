#pragma once

#include <QByteArray>

#include <deque>
#include <optional>

namespace tarvex {

// Collects PCM blocks of any size and hands them out in fixed-size chunks.
// Blocks are kept as they arrived (QByteArray shares their storage) and only
// the bytes of a chunk are copied when it is taken, so the cost of a block
// never depends on how much is already queued.
class ByteQueue {
public:
    // An empty block is ignored.
    void append(QByteArray block);
    // The first n queued bytes as one array, or nothing (queue unchanged) when n < 1
    // or fewer than n bytes are queued.
    std::optional<QByteArray> pop(qint64 n);
    void clear();

    qint64 queuedCount() const { return queued_; }

private:
    std::deque<QByteArray> blocks_;
    // Bytes of the first block already handed out.
    qsizetype headOffset_ = 0;
    qint64 queued_ = 0;
};

}  // namespace tarvex
