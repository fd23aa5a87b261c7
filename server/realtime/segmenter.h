#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <functional>
#include <optional>
#include <vector>

namespace tarvex::server {

// One mode's "stt_config" as the client sends it; the initialisers are the client's defaults.
struct SegmenterConfig {
    qint64 minFlushBytes = 32000;   // never flush less than this, except on an explicit flush
    qint64 maxFlushBytes = 160000;  // flush when the buffer reaches this; no segment is longer
    qint64 overlapBytes = 48000;    // tail of a flushed segment that starts the next one
    qint64 silenceThreshold = 85;   // a chunk whose mean absolute sample is below this is silent
    qint64 silenceFlushChunks = 3;  // this many silent chunks in a row after speech: flush
    qint64 flushIntervalMs = 3000;  // flush at the latest this long after speech began

    bool operator==(const SegmenterConfig&) const = default;
};

// Cuts one connection's 16 kHz mono int16 little-endian stream of one mode into the segments
// handed to the recogniser. Each pushed chunk is judged as a whole: silent when its mean absolute
// sample is below silenceThreshold, voiced otherwise. Silence is never recognised on its own: while
// no voiced chunk is buffered, only the last overlapBytes of silence are kept as lead-in, and
// flush() of such a buffer gives nothing. Once speech is buffered, a segment is emitted when (1)
// silenceFlushChunks silent chunks in a row followed it and the buffer holds at least
// minFlushBytes, (2) the buffer reaches maxFlushBytes, in which case exactly that many bytes go and
// the rest stays, or (3) flushIntervalMs have passed on the injected clock since the segment's
// first voiced chunk and the buffer holds at least minFlushBytes. After any of these the next
// segment starts with the last overlapBytes of the emitted one, so a word cut at the boundary is
// heard whole next time; that carried audio is never speech by itself, so it neither triggers a
// flush nor makes flush() return it. flush() hands over everything with speech in it, even below
// minFlushBytes, and keeps nothing (it also drops a pending odd byte). A chunk of odd length leaves
// its last byte for the next chunk, so samples stay aligned. configure() takes a new config without
// dropping audio; the new limits apply from the next push, so until then (and only through flush())
// what was buffered under a larger maxFlushBytes can exceed the new one.
class Segmenter {
public:
    // No segment, overlap or minimum is larger: a minute of audio. It bounds what one client
    // can make the server hold, whatever it configures.
    static constexpr qint64 kMaxSegmentBytes = 60 * 16000 * 2;

    // nowMs is a monotonic clock in milliseconds, injected so tests control time.
    Segmenter(SegmenterConfig config, std::function<qint64()> nowMs);

    // Keeps the buffered audio; applies sanitised(config).
    void configure(SegmenterConfig config);
    const SegmenterConfig& config() const { return config_; }

    // Segments to recognise now, in stream order; usually none or one.
    std::vector<QByteArray> push(QByteArray chunk);
    // Everything buffered, if any of it is speech; the buffer is empty afterwards either way.
    std::optional<QByteArray> flush();
    qint64 bufferedBytes() const { return buffer_.size(); }

    // Negative values become 0; byte counts are capped at kMaxSegmentBytes and rounded down to
    // whole samples; maxFlushBytes is at least minFlushBytes and one sample; overlapBytes is below
    // maxFlushBytes, so every cut makes progress.
    static SegmenterConfig sanitised(SegmenterConfig config);
    // Mean of |sample| over the int16 little-endian samples; 0 for no samples; an odd trailing
    // byte is ignored.
    static double meanAbsoluteLevel(const QByteArray& pcm);

private:
    // A run of voiced bytes in buffer_, [begin, end).
    struct Span {
        qsizetype begin;
        qsizetype end;
    };

    void append(const QByteArray& chunk, bool voiced);
    void dropFront(qsizetype bytes);
    void trimLeadIn();
    void cutAtMax(qint64 now, std::vector<QByteArray>& out);
    QByteArray takeAll();

    SegmenterConfig config_;
    std::function<qint64()> nowMs_;
    QByteArray buffer_;
    // Voiced audio in buffer_, in order. Empty means the buffer holds no speech, only lead-in;
    // the carried overlap is never listed here.
    std::vector<Span> voiced_;
    qint64 silentRun_ = 0;
    qint64 segmentStartMs_ = 0;
    std::optional<char> carry_;
};

}  // namespace tarvex::server
