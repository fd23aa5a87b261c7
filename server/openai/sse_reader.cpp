#include "server/openai/sse_reader.h"

#include <stdexcept>

namespace tarvex::server {

void SseReader::feed(const QByteArray& bytes,
                     const std::function<void(const QByteArray& data)>& onData) {
    qsizetype from = 0;
    while (from < bytes.size()) {
        const qsizetype end = bytes.indexOf('\n', from);
        const qsizetype stop = end < 0 ? bytes.size() : end;
        if (line_.size() + (stop - from) > kMaxLineBytes)
            throw std::runtime_error("the answer service sent a line of more than 1 MB");
        line_.append(bytes.constData() + from, stop - from);
        if (end < 0) return;
        from = end + 1;
        QByteArray line = std::move(line_);
        line_ = QByteArray();
        takeLine(std::move(line), onData);
    }
}

void SseReader::takeLine(QByteArray line,
                         const std::function<void(const QByteArray& data)>& onData) {
    if (line.endsWith('\r')) line.chop(1);
    if (line.isEmpty()) {
        if (hasData_) {
            const QByteArray data = std::move(data_);
            data_ = QByteArray();
            hasData_ = false;
            onData(data);
        }
        return;
    }
    if (!line.startsWith("data:")) return;
    QByteArray value = line.mid(5);
    if (value.startsWith(' ')) value.remove(0, 1);
    if (data_.size() + value.size() > kMaxLineBytes)
        throw std::runtime_error("the answer service sent an event of more than 1 MB");
    if (hasData_) data_ += '\n';
    data_ += value;
    hasData_ = true;
}

}  // namespace tarvex::server
