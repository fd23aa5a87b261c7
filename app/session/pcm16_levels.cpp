#include "app/session/pcm16_levels.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tarvex::pcm16 {

namespace {

inline qint16 sampleAt(const char* data, qsizetype i) {
    return qFromLittleEndian<qint16>(data + 2 * i);
}

inline void putSample(char* data, qsizetype i, double value) {
    // std::round rounds halves away from zero.
    const double clamped = std::clamp(std::round(value), -32768.0, 32767.0);
    qToLittleEndian<qint16>(static_cast<qint16>(clamped), data + 2 * i);
}

}  // namespace

int maxAbs(const QByteArray& pcm) {
    const qsizetype n = pcm.size() / 2;
    int peak = 0;
    for (qsizetype i = 0; i < n; ++i)
        peak = std::max(peak, std::abs(int(sampleAt(pcm.constData(), i))));
    return peak;
}

int meanAbs(const QByteArray& pcm) {
    const qsizetype n = pcm.size() / 2;
    if (n == 0) return 0;
    qint64 sum = 0;
    for (qsizetype i = 0; i < n; ++i) sum += std::abs(int(sampleAt(pcm.constData(), i)));
    return int(sum / n);
}

bool looksAudible(const QByteArray& pcm) {
    if (pcm.size() < 2) return false;
    return meanAbs(pcm) >= kAudibleMean || maxAbs(pcm) >= kAudiblePeak;
}

QByteArray mixPreserveLevels(const QByteArray& mic, const QByteArray& system) {
    const bool micAudible = looksAudible(mic);
    const bool systemAudible = looksAudible(system);
    if (micAudible && !systemAudible) return mic;
    if (systemAudible && !micAudible) return system;
    if (!micAudible && !systemAudible) return system.size() > mic.size() ? system : mic;

    const int peakSum = maxAbs(mic) + maxAbs(system);
    const double scale = peakSum <= kMixHeadroom ? 1.0 : double(kMixHeadroom) / peakSum;
    const qsizetype length = std::max(mic.size(), system.size());
    QByteArray out(length, '\0');
    const qsizetype micSamples = mic.size() / 2;
    const qsizetype systemSamples = system.size() / 2;
    const qsizetype samples = length / 2;
    for (qsizetype i = 0; i < samples; ++i) {
        const int a = i < micSamples ? sampleAt(mic.constData(), i) : 0;
        const int b = i < systemSamples ? sampleAt(system.constData(), i) : 0;
        putSample(out.data(), i, double(a + b) * scale);
    }
    return out;
}

QByteArray applyAgc(const QByteArray& pcm, double& gain) {
    const qsizetype n = pcm.size() / 2;
    if (pcm.size() < 2 || n == 0) return pcm;
    double sumSquares = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const double s = sampleAt(pcm.constData(), i);
        sumSquares += s * s;
    }
    const double rms = std::sqrt(sumSquares / double(n));
    if (rms <= kAgcSilenceRms) return pcm;
    double target = kAgcTarget / rms;
    if (!std::isfinite(target)) target = 1.0;
    target = std::clamp(target, kAgcMinGain, kAgcMaxGain);
    gain = gain * 0.85 + target * 0.15;
    QByteArray out(pcm.size(), '\0');
    for (qsizetype i = 0; i < n; ++i) putSample(out.data(), i, sampleAt(pcm.constData(), i) * gain);
    return out;
}

}  // namespace tarvex::pcm16
