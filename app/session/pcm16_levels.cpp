#include "app/session/pcm16_levels.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace tarvex::pcm16 {

namespace {

// Loops that write go through blocks of this many samples copied into local arrays: a fixed trip
// count over memory nothing else can reach lets the compiler turn the inner loops into vector
// code. The rest of a chunk runs through the same expressions one sample at a time.
constexpr qsizetype kBlock = 32;
using Block = std::array<qint16, kBlock>;

inline int sampleAt(const char* data, qsizetype i) {
    return qFromLittleEndian<qint16>(data + 2 * i);
}

inline void putSample(char* data, qsizetype i, int value) {
    qToLittleEndian<qint16>(static_cast<qint16>(value), data + 2 * i);
}

inline Block loadBlock(const char* data, qsizetype first) {
    Block block;
    qFromLittleEndian<qint16>(data + 2 * first, kBlock, block.data());
    return block;
}

inline void storeBlock(const Block& block, char* data, qsizetype first) {
    qToLittleEndian<qint16>(block.data(), kBlock, data + 2 * first);
}

// The scaling loops convert every sample to double and back, which wider vectors speed up about
// by half. Where the compiler and the C library can pick a version at load time, they also come
// built for AVX2, used on processors that have it; the results are the same. (The loops of plain
// 16-bit sums and levels gain nothing from it.)
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__)
#define TARVEX_SCALING_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define TARVEX_SCALING_LOOP
#endif

// The largest double below 0.5.
constexpr double kJustBelowHalf = 0.49999999999999994;

// round(x * factor), halves away from zero, clamped to 16 bits. Adding just under a half towards
// x's sign and truncating rounds exactly as std::round for |x| below 2^52, and unlike the library
// call it vectorises. Clamping after the bias gives the same result as clamping the rounded value,
// since the bounds are whole numbers.
inline int scaled(int sample, double factor) {
    double x = double(sample) * factor;
    x += std::copysign(kJustBelowHalf, x);
    x = x < -32768.0 ? -32768.0 : x;
    x = x > 32767.0 ? 32767.0 : x;
    return static_cast<int>(x);
}

// The peak from the smallest and largest sample, kept as 16-bit values (one vector instruction
// each), so -32768 reads as 32768 without a 16-bit overflow. Measuring only reads, so the blocks
// are read in place and made long, which keeps the per-block reductions rare.
constexpr qsizetype kLevelBlock = 256;  // a block's sum of absolute values stays below 2^23

int peakOf(const char* data, qsizetype samples) {
    qint16 low = 0;
    qint16 high = 0;
    qsizetype i = 0;
    for (; i + kLevelBlock <= samples; i += kLevelBlock) {
        const char* block = data + 2 * i;
        qint16 blockLow = 0;
        qint16 blockHigh = 0;
        for (qsizetype k = 0; k < kLevelBlock; ++k) {
            const qint16 s = qFromLittleEndian<qint16>(block + 2 * k);
            blockLow = std::min(blockLow, s);
            blockHigh = std::max(blockHigh, s);
        }
        low = std::min(low, blockLow);
        high = std::max(high, blockHigh);
    }
    for (; i < samples; ++i) {
        const qint16 s = qFromLittleEndian<qint16>(data + 2 * i);
        low = std::min(low, s);
        high = std::max(high, s);
    }
    return std::max(int(high), -int(low));
}

qint64 sumAbsOf(const char* data, qsizetype samples) {
    qint64 sum = 0;
    qsizetype i = 0;
    for (; i + kLevelBlock <= samples; i += kLevelBlock) {
        const char* block = data + 2 * i;
        int blockSum = 0;
        for (qsizetype k = 0; k < kLevelBlock; ++k)
            blockSum += std::abs(int(qFromLittleEndian<qint16>(block + 2 * k)));
        sum += blockSum;
    }
    for (; i < samples; ++i) sum += std::abs(int(qFromLittleEndian<qint16>(data + 2 * i)));
    return sum;
}

// What mixing needs of a chunk: its peak and whether it is audible. A peak at the threshold makes
// it audible whatever its mean, so the mean is worked out only for quiet chunks.
struct Loudness {
    qsizetype samples = 0;
    int peak = 0;
    bool audible = false;
};

Loudness loudnessOf(const QByteArray& pcm) {
    Loudness out;
    out.samples = pcm.size() / 2;
    out.peak = peakOf(pcm.constData(), out.samples);
    out.audible =
        out.samples > 0 && (out.peak >= kAudiblePeak ||
                            sumAbsOf(pcm.constData(), out.samples) / out.samples >= kAudibleMean);
    return out;
}

// out = a + b over `count` samples; the caller knows the sums fit in 16 bits.
void addSamples(const char* a, const char* b, char* out, qsizetype count) {
    qsizetype i = 0;
    for (; i + kBlock <= count; i += kBlock) {
        const Block x = loadBlock(a, i);
        const Block y = loadBlock(b, i);
        Block sum;
        for (qsizetype k = 0; k < kBlock; ++k) sum[k] = qint16(x[k] + y[k]);
        storeBlock(sum, out, i);
    }
    for (; i < count; ++i) putSample(out, i, sampleAt(a, i) + sampleAt(b, i));
}

// out = scaled(a + b) over `count` samples.
TARVEX_SCALING_LOOP
void addScaledSamples(const char* a, const char* b, char* out, qsizetype count, double factor) {
    qsizetype i = 0;
    for (; i + kBlock <= count; i += kBlock) {
        const Block x = loadBlock(a, i);
        const Block y = loadBlock(b, i);
        Block mixed;
        for (qsizetype k = 0; k < kBlock; ++k) mixed[k] = qint16(scaled(x[k] + y[k], factor));
        storeBlock(mixed, out, i);
    }
    for (; i < count; ++i) putSample(out, i, scaled(sampleAt(a, i) + sampleAt(b, i), factor));
}

// out = scaled(a) over `count` samples.
TARVEX_SCALING_LOOP
void scaleSamples(const char* a, char* out, qsizetype count, double factor) {
    qsizetype i = 0;
    for (; i + kBlock <= count; i += kBlock) {
        const Block x = loadBlock(a, i);
        Block result;
        for (qsizetype k = 0; k < kBlock; ++k) result[k] = qint16(scaled(x[k], factor));
        storeBlock(result, out, i);
    }
    for (; i < count; ++i) putSample(out, i, scaled(sampleAt(a, i), factor));
}

// Sum of squared samples, exact in 64-bit integers (each square is at most 2^30). Read in place,
// in long blocks, as the level measures are.
TARVEX_SCALING_LOOP
quint64 sumOfSquares(const char* data, qsizetype samples) {
    constexpr qsizetype kSquareBlock = 256;
    quint64 sum = 0;
    qsizetype i = 0;
    for (; i + kSquareBlock <= samples; i += kSquareBlock) {
        const char* block = data + 2 * i;
        quint64 blockSum = 0;
        for (qsizetype k = 0; k < kSquareBlock; ++k) {
            const int s = sampleAt(block, k);
            blockSum += quint64(s * s);
        }
        sum += blockSum;
    }
    for (; i < samples; ++i) {
        const int s = sampleAt(data, i);
        sum += quint64(s * s);
    }
    return sum;
}

// A new array of `bytes` bytes whose trailing odd byte, which no sample covers, is zero.
QByteArray sampleBuffer(qsizetype bytes) {
    QByteArray out(bytes, Qt::Uninitialized);
    if (bytes % 2) out.data()[bytes - 1] = '\0';
    return out;
}

}  // namespace

int maxAbs(const QByteArray& pcm) {
    return peakOf(pcm.constData(), pcm.size() / 2);
}

int meanAbs(const QByteArray& pcm) {
    const qsizetype samples = pcm.size() / 2;
    return samples == 0 ? 0 : int(sumAbsOf(pcm.constData(), samples) / samples);
}

bool looksAudible(const QByteArray& pcm) {
    return loudnessOf(pcm).audible;
}

QByteArray mixPreserveLevels(const QByteArray& mic, const QByteArray& system) {
    const Loudness micLevels = loudnessOf(mic);
    const Loudness systemLevels = loudnessOf(system);
    const bool micAudible = micLevels.audible;
    const bool systemAudible = systemLevels.audible;
    if (micAudible && !systemAudible) return mic;
    if (systemAudible && !micAudible) return system;
    if (!micAudible && !systemAudible) return system.size() > mic.size() ? system : mic;

    QByteArray out = sampleBuffer(std::max(mic.size(), system.size()));
    const qsizetype both = std::min(micLevels.samples, systemLevels.samples);
    const QByteArray& longer = micLevels.samples >= systemLevels.samples ? mic : system;
    const qsizetype rest = std::max(micLevels.samples, systemLevels.samples) - both;
    char* target = out.data();
    const int peakSum = micLevels.peak + systemLevels.peak;
    if (peakSum <= kMixHeadroom) {
        // Unit gain: no sum can leave the headroom, so nothing is rounded or clamped, and where
        // only one side has samples they are copied as they are.
        addSamples(mic.constData(), system.constData(), target, both);
        std::memcpy(target + 2 * both, longer.constData() + 2 * both, size_t(2 * rest));
        return out;
    }
    const double scale = double(kMixHeadroom) / peakSum;
    addScaledSamples(mic.constData(), system.constData(), target, both, scale);
    scaleSamples(longer.constData() + 2 * both, target + 2 * both, rest, scale);
    return out;
}

QByteArray applyAgc(const QByteArray& pcm, double& gain) {
    const qsizetype n = pcm.size() / 2;
    if (pcm.size() < 2 || n == 0) return pcm;
    const double rms = std::sqrt(double(sumOfSquares(pcm.constData(), n)) / double(n));
    if (rms <= kAgcSilenceRms) return pcm;
    double target = kAgcTarget / rms;
    if (!std::isfinite(target)) target = 1.0;
    target = std::clamp(target, kAgcMinGain, kAgcMaxGain);
    gain = gain * 0.85 + target * 0.15;
    QByteArray out = sampleBuffer(pcm.size());
    scaleSamples(pcm.constData(), out.data(), n, gain);
    return out;
}

}  // namespace tarvex::pcm16
