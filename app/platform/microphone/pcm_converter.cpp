#include "pcm_converter.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace tarvex {

namespace {

template <typename T>
T load(const char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

double sampleAt(const char* p, PcmSampleType type) {
    switch (type) {
        case PcmSampleType::UInt8:
            return (static_cast<int>(static_cast<unsigned char>(*p)) - 128) / 128.0;
        case PcmSampleType::Int16:
            return load<int16_t>(p) / 32768.0;
        case PcmSampleType::Int32:
            return load<int32_t>(p) / 2147483648.0;
        case PcmSampleType::Float32:
            return load<float>(p);
    }
    return 0;
}

int16_t toPcm16(double v) {
    if (!std::isfinite(v)) return 0;
    const double scaled = std::clamp(std::round(v * 32768.0), -32768.0, 32767.0);
    return static_cast<int16_t>(scaled);
}

}  // namespace

int PcmFormat::bytesPerSample() const {
    switch (sampleType) {
        case PcmSampleType::UInt8:
            return 1;
        case PcmSampleType::Int16:
            return 2;
        case PcmSampleType::Int32:
        case PcmSampleType::Float32:
            return 4;
    }
    return 2;
}

PcmConverter::PcmConverter(PcmFormat source, int targetRate)
    : source_(source), targetRate_(targetRate) {
    if (!source.isValid() || targetRate < 1)
        throw std::invalid_argument(
            "PcmConverter: sample rates and channel count must be positive");
}

void PcmConverter::reset() {
    partialFrame_.clear();
    window_.clear();
    windowStart_ = 0;
    nextOutput_ = 0;
}

void PcmConverter::decodeFrames(const char* data, qsizetype frames) {
    const int step = source_.bytesPerSample();
    for (qsizetype f = 0; f < frames; ++f) {
        double sum = 0;
        for (int c = 0; c < source_.channels; ++c) {
            sum += sampleAt(data, source_.sampleType);
            data += step;
        }
        window_.push_back(sum / source_.channels);
    }
}

QByteArray PcmConverter::convert(QByteArrayView block) {
    const qsizetype frameBytes = source_.bytesPerFrame();
    const char* data = block.data();
    qsizetype size = block.size();

    // Complete a frame split across blocks first.
    if (!partialFrame_.isEmpty()) {
        const qsizetype missing = frameBytes - partialFrame_.size();
        const qsizetype take = std::min(missing, size);
        partialFrame_.append(data, take);
        data += take;
        size -= take;
        if (partialFrame_.size() < frameBytes) return {};
        decodeFrames(partialFrame_.constData(), 1);
        partialFrame_.clear();
    }
    const qsizetype frames = size / frameBytes;
    decodeFrames(data, frames);
    partialFrame_.append(data + frames * frameBytes, size - frames * frameBytes);

    const qint64 sourceRate = source_.sampleRate;
    const qint64 available = windowStart_ + static_cast<qint64>(window_.size());
    QByteArray out;
    for (;;) {
        const qint64 position = nextOutput_ * sourceRate;
        const qint64 i = position / targetRate_;
        const qint64 remainder = position % targetRate_;
        // On a source frame the value is that frame; between two frames both are needed.
        if (i >= available || (remainder != 0 && i + 1 >= available)) break;
        const double a = window_[static_cast<size_t>(i - windowStart_)];
        double v = a;
        if (remainder != 0) {
            const double b = window_[static_cast<size_t>(i + 1 - windowStart_)];
            v = a + (b - a) * static_cast<double>(remainder) / static_cast<double>(targetRate_);
        }
        const int16_t sample = qToLittleEndian(toPcm16(v));
        out.append(reinterpret_cast<const char*>(&sample), sizeof sample);
        ++nextOutput_;
    }

    // Keep only what the next output sample can still reach.
    const qint64 firstNeeded = nextOutput_ * sourceRate / targetRate_;
    const qint64 drop = std::min<qint64>(firstNeeded - windowStart_, window_.size());
    if (drop > 0) {
        window_.erase(window_.begin(), window_.begin() + static_cast<std::ptrdiff_t>(drop));
        windowStart_ += drop;
    }
    return out;
}

QByteArray convertToMonoPcm16(QByteArrayView pcm, PcmFormat source, int targetRate) {
    PcmConverter converter(source, targetRate);
    return converter.convert(pcm);
}

}  // namespace tarvex
