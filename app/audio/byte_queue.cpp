#include "byte_queue.h"

#include <algorithm>
#include <cstring>

namespace tarvex {

void ByteQueue::append(QByteArray block) {
    if (block.isEmpty()) return;
    queued_ += block.size();
    blocks_.push_back(std::move(block));
}

std::optional<QByteArray> ByteQueue::pop(qint64 n) {
    if (n < 1 || queued_ < n) return std::nullopt;

    // A block that is exactly one chunk goes out as it is, sharing its storage.
    if (headOffset_ == 0 && blocks_.front().size() == n) {
        QByteArray chunk = std::move(blocks_.front());
        blocks_.pop_front();
        queued_ -= n;
        return chunk;
    }

    QByteArray chunk(static_cast<qsizetype>(n), Qt::Uninitialized);
    char* out = chunk.data();
    qsizetype wanted = static_cast<qsizetype>(n);
    while (wanted > 0) {
        const QByteArray& head = blocks_.front();
        const qsizetype available = head.size() - headOffset_;
        const qsizetype take = std::min(available, wanted);
        std::memcpy(out, head.constData() + headOffset_, static_cast<size_t>(take));
        out += take;
        wanted -= take;
        if (take == available) {
            blocks_.pop_front();
            headOffset_ = 0;
        } else {
            headOffset_ += take;
        }
    }
    queued_ -= n;
    return chunk;
}

void ByteQueue::clear() {
    blocks_.clear();
    headOffset_ = 0;
    queued_ = 0;
}

}  // namespace tarvex
