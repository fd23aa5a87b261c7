#pragma once

#include <QByteArray>

#include <functional>

namespace tarvex::server {

// Splits a server-sent event stream into its events' data as the bytes arrive, in whatever
// pieces they come. An event's "data:" lines are joined with newlines; comments and other fields
// are skipped. Bounded: a line longer than kMaxLineBytes is an error, so a peer that never ends
// a line cannot grow it without end.
class SseReader {
public:
    static constexpr qsizetype kMaxLineBytes = 1024 * 1024;

    // Calls `onData` for each event completed by `bytes`; throws std::runtime_error for an
    // over-long line.
    void feed(const QByteArray& bytes, const std::function<void(const QByteArray& data)>& onData);

private:
    void takeLine(QByteArray line, const std::function<void(const QByteArray& data)>& onData);

    QByteArray line_;
    QByteArray data_;
    bool hasData_ = false;
};

}  // namespace tarvex::server
