// Real capture: MicCaptureService on Qt Multimedia records the default source of the private
// PulseAudio server (scripts/lib/pulse-session.sh) while the test plays a known sweep into
// that virtual microphone. The chunks must have the configured size and carry the sweep.
#include "app/audio/mic_capture_service.h"
#include "app/platform/microphone/qt_microphone_recorder.h"
#include "tests/support/await.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <numbers>
#include <vector>

using namespace tarvex;
using tarvex::test::await;
using tarvex::test::runUntil;

namespace {

constexpr int kRate = 16000;

struct ToolRun {
    int exitCode = -1;
    QString output;
};

// Runs a command to its end while the event loop keeps the capture going.
ToolRun runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(5000)) return {-1, process.errorString()};
    runUntil([&] { return process.state() == QProcess::NotRunning; }, std::chrono::seconds(30));
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return {-1, program + " did not finish"};
    }
    const int code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return {code, QString::fromLocal8Bit(process.readAll())};
}

QString micFeedSink() {
    return qEnvironmentVariable("TARVEX_PULSE_MIC_SINK", QStringLiteral("tarvex_mic_feed"));
}

// One second of a linear sweep from 300 to 3000 Hz at half scale, with 10 ms fades: it
// matches itself at one offset only, so a correlation peak pins down where it was heard.
std::vector<double> sweep() {
    std::vector<double> samples(kRate);
    const double f0 = 300, f1 = 3000, length = 1.0;
    for (int n = 0; n < kRate; ++n) {
        const double t = double(n) / kRate;
        const double phase = 2 * std::numbers::pi * (f0 * t + (f1 - f0) * t * t / (2 * length));
        const double fade = std::min({1.0, n / 160.0, (kRate - 1 - n) / 160.0});
        samples[size_t(n)] = 0.5 * fade * std::sin(phase);
    }
    return samples;
}

QByteArray toPcm16(const std::vector<double>& samples) {
    QByteArray bytes;
    for (double v : samples) {
        const auto s = qToLittleEndian(static_cast<int16_t>(std::lround(v * 32767)));
        bytes.append(reinterpret_cast<const char*>(&s), sizeof s);
    }
    return bytes;
}

std::vector<double> fromPcm16(const QByteArray& bytes) {
    std::vector<double> samples;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        samples.push_back(qFromLittleEndian<int16_t>(bytes.constData() + i) / 32768.0);
    return samples;
}

// The best normalised correlation of the reference with the recording near where sound
// begins in it.
double bestCorrelation(const std::vector<double>& recorded, const std::vector<double>& reference) {
    if (recorded.size() < reference.size()) return 0;
    double peak = 0;
    for (double v : recorded) peak = std::max(peak, std::abs(v));
    if (peak == 0) return 0;
    size_t onset = 0;
    while (onset < recorded.size() && std::abs(recorded[onset]) < 0.2 * peak) ++onset;

    double referenceEnergy = 0;
    for (double v : reference) referenceEnergy += v * v;
    const size_t last = recorded.size() - reference.size();
    const size_t from = onset > 1600 ? onset - 1600 : 0;
    const size_t to = std::min(last, onset + 800);
    double best = 0;
    for (size_t lag = from; lag <= to; ++lag) {
        double dot = 0, energy = 0;
        for (size_t i = 0; i < reference.size(); ++i) {
            const double x = recorded[lag + i];
            dot += x * reference[i];
            energy += x * x;
        }
        if (energy > 0) best = std::max(best, dot / std::sqrt(energy * referenceEnergy));
    }
    return best;
}

struct MicPulseTest : ::testing::Test {
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            GTEST_SKIP() << "no private PulseAudio server: PULSE_SERVER is not set (scripts/test "
                            "starts one with scripts/lib/pulse-session.sh)";
        const ToolRun info = runTool(QStringLiteral("pactl"), {QStringLiteral("info")});
        if (info.exitCode != 0)
            GTEST_SKIP() << "PulseAudio server " << qgetenv("PULSE_SERVER").toStdString()
                         << " is not reachable: " << info.output.toStdString();
        const ToolRun sinks =
            runTool(QStringLiteral("pactl"),
                    {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")});
        if (!sinks.output.contains(micFeedSink()))
            GTEST_SKIP() << "PulseAudio server has no sink " << micFeedSink().toStdString()
                         << " to play into the microphone";
    }
};

}  // namespace

TEST_F(MicPulseTest, DeliversChunksOfTheSoundPlayedIntoTheMicrophone) {
    constexpr double kChunkSeconds = 0.25;
    constexpr qsizetype kChunkBytes = 8000;
    std::vector<std::exception_ptr> streamErrors;
    auto recorder = std::make_unique<QtMicrophoneRecorder>();
    QtMicrophoneRecorder* device = recorder.get();
    MicCaptureService service(std::move(recorder),
                              [&](std::exception_ptr e) { streamErrors.push_back(e); });
    std::vector<QByteArray> chunks;
    const auto settings =
        VoiceSettingsSnapshot::defaults(VoiceSettingsSnapshot::kDictationMode)
            .copyWith(VoiceSettingsChanges{.chunkDurationSeconds = kChunkSeconds});
    await(service.start([&](QByteArray chunk) { chunks.push_back(chunk); }, settings));
    ASSERT_TRUE(service.isRunning());
    ASSERT_TRUE(device->deviceFormat());
    std::cout << "device format: " << device->deviceFormat()->sampleRate << " Hz, "
              << device->deviceFormat()->channels << " ch"
              << (device->isConverting() ? ", converted" : "") << std::endl;

    // The source runs (it delivers the sink's silence) before anything is played.
    ASSERT_TRUE(runUntil([&] { return !chunks.empty(); }, std::chrono::seconds(10)))
        << "no audio arrived from the default source";

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::vector<double> reference = sweep();
    const QString file = dir.filePath(QStringLiteral("sweep.raw"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(toPcm16(reference));
    }
    const ToolRun play = runTool(
        QStringLiteral("paplay"),
        {QStringLiteral("--raw"), QStringLiteral("--format=s16le"), QStringLiteral("--rate=16000"),
         QStringLiteral("--channels=1"), QStringLiteral("-d"), micFeedSink(), file});
    ASSERT_EQ(play.exitCode, 0) << play.output.toStdString();
    // Wait for the tail of the sweep to come through.
    const size_t afterPlay = chunks.size();
    ASSERT_TRUE(runUntil([&] { return chunks.size() >= afterPlay + 4; }, std::chrono::seconds(10)));
    await(service.stop());
    EXPECT_FALSE(service.isRunning());
    EXPECT_TRUE(streamErrors.empty());

    QByteArray recorded;
    for (size_t i = 0; i < chunks.size(); ++i) {
        EXPECT_EQ(chunks[i].size(), kChunkBytes) << "chunk " << i;
        recorded += chunks[i];
    }
    const double correlation = bestCorrelation(fromPcm16(recorded), reference);
    std::cout << "recorded " << chunks.size() << " chunks; best correlation with the sweep "
              << correlation << std::endl;
    EXPECT_GT(correlation, 0.9) << "the recording does not carry the sweep";

    // Nothing arrives after the stop.
    const size_t stoppedAt = chunks.size();
    runUntil([] { return false; }, std::chrono::milliseconds(600));
    EXPECT_EQ(chunks.size(), stoppedAt);
}
