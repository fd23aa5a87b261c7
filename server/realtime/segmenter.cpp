#include "server/realtime/segmenter.h"

#include <QtEndian>

#include <algorithm>
#include <utility>

namespace tarvex::server {

namespace {

constexpr qint64 kSampleBytes = 2;

qint64 wholeSamples(qint64 bytes) {
    return std::clamp<qint64>(bytes, 0, Segmenter::kMaxSegmentBytes) / kSampleBytes * kSampleBytes;
}

}  // namespace

Segmenter::Segmenter(SegmenterConfig config, std::function<qint64()> nowMs)
    : config_(sanitised(config)), nowMs_(std::move(nowMs)) {
    // A segment rarely holds more than a handful of separate voiced runs.
    voiced_.reserve(8);
}

SegmenterConfig Segmenter::sanitised(SegmenterConfig config) {
    SegmenterConfig c;
    c.minFlushBytes = wholeSamples(config.minFlushBytes);
    c.maxFlushBytes = std::max({wholeSamples(config.maxFlushBytes), c.minFlushBytes, kSampleBytes});
    // Below max so every cut makes progress; it may exceed min (the client's defaults do),
    // since the carried overlap never counts as speech.
    c.overlapBytes = std::min(wholeSamples(config.overlapBytes),
                              std::max<qint64>(c.maxFlushBytes - kSampleBytes, 0));
    c.silenceThreshold = std::max<qint64>(config.silenceThreshold, 0);
    c.silenceFlushChunks = std::max<qint64>(config.silenceFlushChunks, 0);
    c.flushIntervalMs = std::max<qint64>(config.flushIntervalMs, 0);
    return c;
}

double Segmenter::meanAbsoluteLevel(const QByteArray& pcm) {
    const qsizetype samples = pcm.size() / kSampleBytes;
    if (samples == 0) return 0.0;
    const auto* data = reinterpret_cast<const uchar*>(pcm.constData());
    qint64 sum = 0;
    for (qsizetype i = 0; i < samples; ++i) {
        const qint64 s = qFromLittleEndian<qint16>(data + i * kSampleBytes);
        sum += s < 0 ? -s : s;
    }
    return static_cast<double>(sum) / static_cast<double>(samples);
}

void Segmenter::configure(SegmenterConfig config) {
    config_ = sanitised(config);
    trimLeadIn();
}

std::vector<QByteArray> Segmenter::push(QByteArray chunk) {
    std::vector<QByteArray> out;
    if (carry_) {
        chunk.prepend(*carry_);
        carry_.reset();
    }
    if (chunk.size() % kSampleBytes != 0) {
        carry_ = chunk.back();
        chunk.chop(1);
    }
    if (chunk.isEmpty()) return out;

    const bool voiced = meanAbsoluteLevel(chunk) >= static_cast<double>(config_.silenceThreshold);
    const qint64 now = nowMs_();
    if (voiced && voiced_.empty()) segmentStartMs_ = now;
    append(chunk, voiced);
    if (voiced_.empty()) {
        // Still no speech: keep only the lead-in.
        trimLeadIn();
        return out;
    }

    while (buffer_.size() >= config_.maxFlushBytes) cutAtMax(now, out);

    if (!voiced_.empty() && buffer_.size() >= config_.minFlushBytes) {
        const bool silenceDue = silentRun_ >= config_.silenceFlushChunks;
        const bool intervalDue = now - segmentStartMs_ >= config_.flushIntervalMs;
        if (silenceDue || intervalDue) out.push_back(takeAll());
    }
    return out;
}

std::optional<QByteArray> Segmenter::flush() {
    carry_.reset();
    silentRun_ = 0;
    if (voiced_.empty()) {
        buffer_.clear();
        return std::nullopt;
    }
    voiced_.clear();
    return std::exchange(buffer_, QByteArray());
}

void Segmenter::append(const QByteArray& chunk, bool voiced) {
    const qsizetype begin = buffer_.size();
    buffer_.append(chunk);
    if (!voiced) {
        if (!voiced_.empty()) ++silentRun_;
        return;
    }
    silentRun_ = 0;
    if (!voiced_.empty() && voiced_.back().end == begin) {
        voiced_.back().end = buffer_.size();
    } else {
        voiced_.push_back({begin, buffer_.size()});
    }
}

void Segmenter::dropFront(qsizetype bytes) {
    if (bytes <= 0) return;
    buffer_.remove(0, bytes);
    auto firstKept = voiced_.begin();
    for (auto& span : voiced_) {
        span.begin = std::max<qsizetype>(span.begin - bytes, 0);
        span.end -= bytes;
        if (span.end <= 0) ++firstKept;
    }
    voiced_.erase(voiced_.begin(), firstKept);
}

// At most overlapBytes may precede the first voiced audio (all of the buffer when there is none),
// so silence never piles up ahead of speech and a size cut always holds some of it.
void Segmenter::trimLeadIn() {
    const qsizetype leadIn = voiced_.empty() ? buffer_.size() : voiced_.front().begin;
    dropFront(leadIn - config_.overlapBytes);
    if (voiced_.empty()) silentRun_ = 0;
}

void Segmenter::cutAtMax(qint64 now, std::vector<QByteArray>& out) {
    const qsizetype max = config_.maxFlushBytes;
    const qsizetype keep = config_.overlapBytes;  // below max, so each cut makes progress
    out.push_back(buffer_.left(max));
    dropFront(max - keep);
    // The first `keep` bytes were just emitted; they are context now, not speech.
    auto firstKept = voiced_.begin();
    for (auto& span : voiced_) {
        if (span.end <= keep) {
            ++firstKept;
        } else {
            span.begin = std::max(span.begin, keep);
        }
    }
    voiced_.erase(voiced_.begin(), firstKept);
    // Speech left over was cut mid-run; its segment starts now.
    if (!voiced_.empty()) segmentStartMs_ = now;
    trimLeadIn();
}

QByteArray Segmenter::takeAll() {
    QByteArray segment = std::exchange(buffer_, QByteArray());
    buffer_ = segment.right(config_.overlapBytes);
    voiced_.clear();
    silentRun_ = 0;
    return segment;
}

}  // namespace tarvex::server
