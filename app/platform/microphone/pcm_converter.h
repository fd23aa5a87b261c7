#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

namespace tarvex {

enum class PcmSampleType { UInt8, Int16, Int32, Float32 };

// Interleaved PCM in the machine's byte order, as audio devices deliver it.
struct PcmFormat {
    int sampleRate = 0;
    int channels = 0;
    PcmSampleType sampleType = PcmSampleType::Int16;

    int bytesPerSample() const;
    int bytesPerFrame() const { return bytesPerSample() * channels; }
    bool isValid() const { return sampleRate > 0 && channels > 0; }

    friend bool operator==(const PcmFormat&, const PcmFormat&) = default;
};

// Turns a device's PCM stream into 16-bit signed little-endian mono at the target rate:
// every frame is mixed down to the mean of its channels (as values in -1..1), the mono
// signal is resampled by linear interpolation, and each value is scaled by 32768,
// rounded half away from zero and limited to -32768..32767, so 16-bit input at the
// target rate passes unchanged.
//
// Streaming: blocks may split frames and samples anywhere; the result is the same as
// converting the whole stream at once. Output sample k is taken at source frame
// k * sourceRate / targetRate, computed exactly in integers, so the phase never drifts.
class PcmConverter {
public:
    PcmConverter(PcmFormat source, int targetRate);

    QByteArray convert(QByteArrayView block);
    // Forgets the stream so far, for a new recording.
    void reset();

    const PcmFormat& sourceFormat() const { return source_; }

private:
    void decodeFrames(const char* data, qsizetype frames);

    PcmFormat source_;
    qint64 targetRate_;
    QByteArray partialFrame_;
    // Mono source samples from index windowStart_ on that later output still needs.
    std::vector<double> window_;
    qint64 windowStart_ = 0;
    qint64 nextOutput_ = 0;
};

// One-shot form of PcmConverter for a complete buffer.
QByteArray convertToMonoPcm16(QByteArrayView pcm, PcmFormat source, int targetRate);

}  // namespace tarvex
