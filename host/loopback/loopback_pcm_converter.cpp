#include "host/loopback/loopback_pcm_converter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tarvex::host {

namespace {

// Full scale of a 16-bit source sample: 2^-15.
constexpr float kInt16Scale = 0.000030517578125f;
// Past this read position the consumed source is dropped even without a chunk.
constexpr std::size_t kCompactAfter = 4096;

template <typename Sample>
Sample loadSample(const std::byte* at) {
    Sample s;
    std::memcpy(&s, at, sizeof s);
    return s;
}

}  // namespace

void LoopbackPcmConverter::reset(const LoopbackFormat& format, std::int32_t chunkMs) {
    sourceRate_ = format.sampleRate;
    sourceChannels_ = format.channels;
    sourceIsFloat_ = format.isFloat;
    readPosition_ = 0.0;
    source_.clear();
    output_.clear();
    chunkSamples_ = static_cast<std::size_t>(
        std::max<std::int64_t>(std::int64_t{chunkMs} * kOutputSamplesPerMillisecond, 1));
    step_ = static_cast<double>(sourceRate_) / kOutputSampleRate;
}

void LoopbackPcmConverter::appendFrames(const LoopbackPacket& packet) {
    const std::size_t frames = packet.frames;
    if (packet.silent || packet.data == nullptr) {
        source_.insert(source_.end(), frames, 0.0f);
        return;
    }
    const std::size_t channels = static_cast<std::size_t>(std::max(sourceChannels_, 1));
    const std::size_t sampleBytes = sourceIsFloat_ ? sizeof(float) : sizeof(std::int16_t);
    const std::size_t frameBytes = channels * sampleBytes;
    source_.reserve(source_.size() + frames);
    const std::byte* frame = packet.data;
    for (std::size_t f = 0; f < frames; ++f, frame += frameBytes) {
        double sum = 0.0;
        for (std::size_t c = 0; c < channels; ++c) {
            const std::byte* at = frame + c * sampleBytes;
            sum += sourceIsFloat_ ? loadSample<float>(at)
                                  : static_cast<float>(loadSample<std::int16_t>(at)) * kInt16Scale;
        }
        source_.push_back(static_cast<float>(sum / static_cast<double>(channels)));
    }
}

void LoopbackPcmConverter::resample(const std::atomic<bool>& running, const ChunkSink& sink) {
    while (running.load()) {
        const auto i = static_cast<std::size_t>(readPosition_);
        if (i + 1 >= source_.size()) return;
        const float a = source_[i];
        const float difference = source_[i + 1] - a;
        float v = static_cast<float>(static_cast<double>(a) +
                                     static_cast<double>(difference) * (readPosition_ - double(i)));
        // A broken source can deliver NaN; it must not reach the integer conversion.
        if (std::isnan(v)) v = 0.0f;
        const float scaled = std::clamp(v, -1.0f, 1.0f) * 32767.0f;
        const int sample = std::clamp(static_cast<int>(scaled), -32768, 32767);
        output_.push_back(static_cast<std::int16_t>(sample));
        readPosition_ += step_;

        bool emitted = false;
        if (output_.size() >= chunkSamples_) {
            emitChunk(sink);
            emitted = true;
        }
        if (emitted || i > kCompactAfter) {
            source_.erase(source_.begin(), source_.begin() + static_cast<std::ptrdiff_t>(i));
            readPosition_ -= static_cast<double>(i);
        }
    }
}

void LoopbackPcmConverter::emitChunk(const ChunkSink& sink) {
    PcmChunk chunk(chunkSamples_ * 2);
    for (std::size_t n = 0; n < chunkSamples_; ++n) {
        const auto u = static_cast<std::uint16_t>(output_[n]);
        chunk[2 * n] = static_cast<std::uint8_t>(u & 0xFF);
        chunk[2 * n + 1] = static_cast<std::uint8_t>(u >> 8);
    }
    output_.erase(output_.begin(), output_.begin() + static_cast<std::ptrdiff_t>(chunkSamples_));
    if (sink) sink(std::move(chunk));
}

}  // namespace tarvex::host
