#pragma once

#include "host/loopback/loopback_device.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace tarvex::host {

// 16-bit signed little-endian mono samples at 16 000 per second.
using PcmChunk = std::vector<std::uint8_t>;

inline constexpr double kOutputSampleRate = 16000.0;
inline constexpr std::int64_t kOutputSamplesPerMillisecond = 16;

// Turns the device's frames into fixed-size PCM chunks: each frame is averaged to one
// mono sample, the mono stream is resampled to 16 kHz by linear interpolation, and
// the result is cut into chunks of chunk_ms milliseconds. Used by one thread at a time.
class LoopbackPcmConverter {
public:
    using ChunkSink = std::function<void(PcmChunk)>;

    // Begins a run: empty buffers, read position 0. `format.sampleRate` must be positive.
    void reset(const LoopbackFormat& format, std::int32_t chunkMs);

    // Appends one mono sample per frame of the packet (zeros when it is silent or has no data).
    void appendFrames(const LoopbackPacket& packet);

    // Produces output samples while the source allows and `running` holds, handing every
    // full chunk to `sink`.
    void resample(const std::atomic<bool>& running, const ChunkSink& sink);

    std::size_t chunkSamples() const { return chunkSamples_; }
    double step() const { return step_; }
    // Source samples not yet consumed, and output samples waiting for a full chunk.
    std::size_t bufferedSourceSamples() const { return source_.size(); }
    std::size_t bufferedOutputSamples() const { return output_.size(); }

private:
    void emitChunk(const ChunkSink& sink);

    std::int32_t sourceRate_ = 48000;
    std::int32_t sourceChannels_ = 2;
    bool sourceIsFloat_ = true;
    double readPosition_ = 0.0;
    std::vector<float> source_;
    std::vector<std::int16_t> output_;
    std::size_t chunkSamples_ = 1;
    double step_ = 3.0;
};

}  // namespace tarvex::host
