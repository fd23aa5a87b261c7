// Real loopback capture: the host's system-audio channels over PulseMonitorDevice record
// the monitor of the default sink of a PulseAudio server (scripts/lib/pulse-session.sh)
// while the test plays a known sweep into that sink. The events must be chunks of exactly
// chunk_ms × 32 bytes that carry the sweep at the level it was played.
#include "app/platform/channels/event_channel.h"
#include "app/platform/channels/method_channel.h"
#include "host/channels/system_audio_channel.h"
#include "host/linux/pulse_monitor_device.h"
#include "tests/support/await.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <numbers>
#include <vector>

using namespace tarvex;
using namespace tarvex::host;
using tarvex::test::await;
using tarvex::test::runUntil;

namespace {

constexpr int kOutRate = 16000;
constexpr int kPlayRate = 48000;
constexpr int32_t kChunkMs = 250;
constexpr double kLeftGain = 0.6;
constexpr double kRightGain = 0.2;

// One second of a linear sweep from 300 to 3000 Hz with 10 ms fades, at unit amplitude:
// it matches itself at one offset only.
double sweepAt(double t) {
    const double f0 = 300, f1 = 3000;
    const double phase = 2 * std::numbers::pi * (f0 * t + (f1 - f0) * t * t / 2);
    const double fade = std::clamp(std::min(t, 1.0 - t) / 0.010, 0.0, 1.0);
    return fade * std::sin(phase);
}

// The sweep as played: 48 kHz stereo s16le, louder on the left than on the right.
QByteArray playedSweep() {
    QByteArray bytes;
    for (int n = 0; n < kPlayRate; ++n) {
        const double v = sweepAt(double(n) / kPlayRate);
        for (double gain : {kLeftGain, kRightGain}) {
            const auto s = qToLittleEndian(static_cast<int16_t>(std::lround(v * gain * 32767)));
            bytes.append(reinterpret_cast<const char*>(&s), sizeof s);
        }
    }
    return bytes;
}

// What the capture should hear: the mono mix at 16 kHz.
std::vector<double> expectedSweep() {
    std::vector<double> samples(kOutRate);
    for (int n = 0; n < kOutRate; ++n)
        samples[size_t(n)] = sweepAt(double(n) / kOutRate) * (kLeftGain + kRightGain) / 2;
    return samples;
}

std::vector<double> fromPcm16(const QByteArray& bytes) {
    std::vector<double> samples;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        samples.push_back(qFromLittleEndian<int16_t>(bytes.constData() + i) / 32767.0);
    return samples;
}

struct Match {
    std::size_t offset = 0;
    double correlation = 0;  // normalised, 1 for a perfect copy
    double gain = 0;         // heard level relative to the expected one
};

// The best normalised correlation of `reference` within `signal`, searched near where
// the signal first gets loud.
Match bestMatch(const std::vector<double>& signal, const std::vector<double>& reference) {
    Match best;
    if (signal.size() < reference.size()) return best;
    const auto loud =
        std::find_if(signal.begin(), signal.end(), [](double v) { return std::abs(v) > 0.02; });
    if (loud == signal.end()) return best;
    const auto onset = std::size_t(loud - signal.begin());
    const std::size_t from = onset > 800 ? onset - 800 : 0;
    const std::size_t to = std::min(onset + 800, signal.size() - reference.size());
    double refEnergy = 0;
    for (double r : reference) refEnergy += r * r;
    for (std::size_t lag = from; lag <= to; ++lag) {
        double dot = 0, energy = 0;
        for (std::size_t n = 0; n < reference.size(); ++n) {
            dot += signal[lag + n] * reference[n];
            energy += signal[lag + n] * signal[lag + n];
        }
        const double c = energy > 0 ? dot / std::sqrt(energy * refEnergy) : 0;
        if (c > best.correlation) best = {lag, c, dot / refEnergy};
    }
    return best;
}

QString pulseProblem() {
    PulseMonitorDevice probe;
    LoopbackFormat format;
    const DeviceError error = probe.openMixFormat(format);
    probe.close();
    return error ? QString::fromStdString(*error) : QString();
}

}  // namespace

TEST(SystemAudioPulse, PlayedSweepArrivesAsChunksOfTheAskedLength) {
    if (const QString problem = pulseProblem(); !problem.isEmpty())
        GTEST_SKIP() << "no PulseAudio server reachable (" << problem.toStdString()
                     << "); scripts/test starts one";
    const QString paplay = QStandardPaths::findExecutable(QStringLiteral("paplay"));
    if (paplay.isEmpty()) GTEST_SKIP() << "paplay not installed (pulseaudio-utils)";

    QTemporaryDir dir;
    QFile raw(dir.filePath(QStringLiteral("sweep.raw")));
    ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
    raw.write(playedSweep());
    raw.close();

    Messenger messenger;
    registerSystemAudioChannels(&messenger, std::make_shared<TarvexLoopbackCapture>([] {
        return std::make_unique<PulseMonitorDevice>();
    }));
    std::vector<QByteArray> chunks;
    EventCallbacks callbacks;
    callbacks.onEvent = [&](const Value& v) { chunks.push_back(v.toBytes()); };
    auto subscription =
        EventChannel(&messenger, QStringLiteral("tarvex/system_audio_events")).listen(callbacks);
    MethodChannel methods(&messenger, QStringLiteral("tarvex/system_audio"));
    ASSERT_EQ(await(methods.invokeMethod("start", ValueMap{{"chunk_ms", kChunkMs}})), Value(true));
    // The null sink's monitor delivers silence while nothing plays: chunks flow from now on.
    ASSERT_TRUE(runUntil([&] { return chunks.size() >= 2; }, std::chrono::seconds(20)))
        << "no chunks from the monitor of the default sink";

    QStringList arguments{QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                          QStringLiteral("--rate=%1").arg(kPlayRate),
                          QStringLiteral("--channels=2")};
    const QString sink = qEnvironmentVariable("TARVEX_PULSE_SYSTEM_SINK");
    if (!sink.isEmpty()) arguments << QStringLiteral("--device=") + sink;
    arguments << raw.fileName();
    QProcess player;
    player.setProcessChannelMode(QProcess::MergedChannels);
    player.start(paplay, arguments);
    ASSERT_TRUE(player.waitForStarted(5000));
    ASSERT_TRUE(
        runUntil([&] { return player.state() == QProcess::NotRunning; }, std::chrono::seconds(30)));
    ASSERT_EQ(player.exitCode(), 0) << player.readAll().toStdString();
    // Two seconds more: the player ends once the server has taken the sweep, and on a loaded
    // machine the null sink renders it, and the capture hands it over, a while later.
    const std::size_t afterPlay = chunks.size();
    ASSERT_TRUE(runUntil([&] { return chunks.size() >= afterPlay + 8; }, std::chrono::seconds(30)));
    EXPECT_EQ(await(methods.invokeMethod("stop")), Value());
    subscription.reset();

    std::vector<double> heard;
    for (const QByteArray& chunk : chunks) {
        ASSERT_EQ(chunk.size(), kChunkMs * 32);
        const std::vector<double> samples = fromPcm16(chunk);
        heard.insert(heard.end(), samples.begin(), samples.end());
    }
    const Match match = bestMatch(heard, expectedSweep());
    std::cout << "sweep heard at sample " << match.offset << ", correlation " << match.correlation
              << ", level " << match.gain << std::endl;
    // A fragment lost to a loaded machine lowers the match a little; a wrong rate or
    // channel mix drops it close to zero.
    EXPECT_GT(match.correlation, 0.85) << "at sample " << match.offset;
    // Left and right are averaged: a sum would double the level, one channel alone
    // would give 1.5 or 0.5 of it.
    EXPECT_NEAR(match.gain, 1.0, 0.25);
}
