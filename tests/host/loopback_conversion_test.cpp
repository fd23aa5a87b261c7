// What the loopback capture makes of the device's frames: downmix, 16 kHz resampling,
// 16-bit conversion and chunking, driven through the capture thread by a scripted device.
#include "host/loopback/loopback_pcm_converter.h"
#include "host/loopback/tarvex_loopback_capture.h"
#include "tests/support/scripted_loopback_device.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

using namespace tarvex::host;
using tarvex::test::CaptureLog;
using tarvex::test::ScriptedLoopback;
using tarvex::test::ScriptedRun;
using tarvex::test::ScriptedStep;

namespace {

LoopbackFormat floatFormat(int rate, int channels) {
    return {rate, channels, true, 32};
}
LoopbackFormat int16Format(int rate, int channels) {
    return {rate, channels, false, 16};
}

// Interleaved samples cut into packets of `framesPerPacket` frames.
template <typename T>
std::vector<ScriptedStep> packets(const std::vector<T>& samples, int channels,
                                  std::size_t framesPerPacket) {
    std::vector<ScriptedStep> steps;
    const std::size_t step = framesPerPacket * std::size_t(channels);
    for (std::size_t at = 0; at < samples.size(); at += step) {
        std::vector<T> part(samples.begin() + std::ptrdiff_t(at),
                            samples.begin() + std::ptrdiff_t(std::min(at + step, samples.size())));
        if constexpr (std::is_same_v<T, float>)
            steps.push_back(ScriptedStep::floatFrames(part, channels));
        else
            steps.push_back(ScriptedStep::int16Frames(part, channels));
    }
    return steps;
}

struct Converted {
    std::vector<PcmChunk> chunks;
    std::vector<std::int16_t> samples;
    std::vector<std::string> errors;
};

// Runs one capture over the scripted run until the device has served all of it.
Converted convert(ScriptedRun run, std::int32_t chunkMs) {
    auto script = std::make_shared<ScriptedLoopback>();
    script->addRun(std::move(run));
    TarvexLoopbackCapture capture(script->factory());
    CaptureLog log;
    EXPECT_TRUE(capture.start(chunkMs, log.chunks(), log.errors()));
    EXPECT_TRUE(script->waitUntilDrained(0)) << "the capture did not consume the script";
    capture.stop();
    return {log.chunkList(), log.samples(), log.errorList()};
}

// The 16-bit value of a mono sample: limited to ±1, scaled by 32767 in single precision,
// truncated toward zero.
int toInt16(float v) {
    return static_cast<int>(std::clamp(v, -1.0f, 1.0f) * 32767.0f);
}

constexpr float kInt16Scale = 1.0f / 32768.0f;

}  // namespace

// ---- Waveforms: each output sample against an independent reference ----

struct WaveformCase {
    const char* name;
    std::function<ScriptedRun()> run;
    std::int32_t chunkMs;
    std::size_t expectedSamples;
    std::function<int(std::size_t n)> expected;
    int tolerance;
};

class Waveform : public ::testing::TestWithParam<WaveformCase> {};

TEST_P(Waveform, MatchesTheReferenceSampleBySample) {
    const WaveformCase& c = GetParam();
    const Converted out = convert(c.run(), c.chunkMs);
    EXPECT_TRUE(out.errors.empty());
    ASSERT_EQ(out.samples.size(), c.expectedSamples);
    int mismatches = 0;
    for (std::size_t n = 0; n < out.samples.size() && mismatches < 5; ++n) {
        const int want = c.expected(n);
        if (std::abs(out.samples[n] - want) > c.tolerance) {
            ADD_FAILURE() << "sample " << n << ": got " << out.samples[n] << ", want " << want;
            ++mismatches;
        }
    }
}

namespace {

float left48(std::size_t k) {
    return float(int((k * 37) % 2001) - 1000) / 1000.0f;
}
float right48(std::size_t k) {
    return float(int((k * 91) % 1001) - 500) / 1000.0f;
}
std::int16_t left16(std::size_t k) {
    return std::int16_t(int((k * 523) % 65536) - 32768);
}
std::int16_t right16(std::size_t k) {
    return std::int16_t(int((k * 311) % 65536) - 32768);
}

// 3 840 frames at 48 kHz: exactly one 80 ms chunk.
constexpr std::size_t kFrames48 = 3840;

ScriptedRun stereoFloat48k() {
    std::vector<float> s;
    for (std::size_t k = 0; k < kFrames48; ++k) {
        s.push_back(left48(k));
        s.push_back(right48(k));
    }
    return {floatFormat(48000, 2), {}, {}, packets(s, 2, 480), false};
}

ScriptedRun stereoInt16At48k() {
    std::vector<std::int16_t> s;
    for (std::size_t k = 0; k < kFrames48; ++k) {
        s.push_back(left16(k));
        s.push_back(right16(k));
    }
    return {int16Format(48000, 2), {}, {}, packets(s, 2, 441), false};
}

// A 440 Hz tone plus its octave, 7 100 frames at 44.1 kHz in 10 ms packets.
float tone44k(std::size_t k, int channel) {
    const double t = double(k) / 44100.0;
    return channel == 0 ? float(0.8 * std::sin(2 * std::numbers::pi * 440 * t))
                        : float(0.4 * std::sin(2 * std::numbers::pi * 880 * t));
}
constexpr std::size_t kFrames44 = 7100;

ScriptedRun tone44k1() {
    std::vector<float> s;
    for (std::size_t k = 0; k < kFrames44; ++k) {
        s.push_back(tone44k(k, 0));
        s.push_back(tone44k(k, 1));
    }
    return {floatFormat(44100, 2), {}, {}, packets(s, 2, 441), false};
}

// Linear interpolation of the mono mix at n × 2.75625, computed directly.
int tone44kReference(std::size_t n) {
    const auto mono = [](std::size_t k) {
        return float((double(tone44k(k, 0)) + double(tone44k(k, 1))) / 2.0);
    };
    const double position = double(n) * (44100.0 / 16000.0);
    const auto i = std::size_t(position);
    const double v = mono(i) + (double(mono(i + 1)) - mono(i)) * (position - double(i));
    return toInt16(float(v));
}

// 0.5 throughout, except frames 960–1439 (flagged silent, garbage bytes) and
// 1440–1919 (no data).
ScriptedRun halfWithSilentPackets() {
    std::vector<ScriptedStep> steps;
    for (int p = 0; p < 8; ++p) {
        if (p == 2)
            steps.push_back(ScriptedStep::silence(480, sizeof(float)));
        else if (p == 3)
            steps.push_back(ScriptedStep::withoutData(480));
        else
            steps.push_back(ScriptedStep::floatFrames(std::vector<float>(480, 0.5f), 1));
    }
    return {floatFormat(48000, 1), {}, {}, steps, false};
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Formats, Waveform,
    ::testing::Values(
        // Step 3.0: sample n is the channel average of frame 3n, with no interpolation.
        WaveformCase{"stereoFloat48k", stereoFloat48k, 80, 1280,
                     [](std::size_t n) {
                         const std::size_t k = 3 * n;
                         return toInt16(float((double(left48(k)) + double(right48(k))) / 2.0));
                     },
                     0},
        WaveformCase{"stereoInt16At48k", stereoInt16At48k, 80, 1280,
                     [](std::size_t n) {
                         const std::size_t k = 3 * n;
                         const double sum = double(float(left16(k)) * kInt16Scale) +
                                            double(float(right16(k)) * kInt16Scale);
                         return toInt16(float(sum / 2.0));
                     },
                     0},
        // Two chunks: the position carries across packets, chunks and buffer compaction.
        WaveformCase{"tone44k1", tone44k1, 80, 2560, tone44kReference, 1},
        WaveformCase{"silentPackets", halfWithSilentPackets, 80, 1280,
                     [](std::size_t n) { return 3 * n >= 960 && 3 * n < 1920 ? 0 : 16383; }, 0}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- Levels: a constant source at 16 kHz mono (step 1) gives a constant output ----

struct LevelCase {
    const char* name;
    bool isFloat;
    float floatValue;
    std::int16_t intValue;
    int expected;
};

class Level : public ::testing::TestWithParam<LevelCase> {};

TEST_P(Level, BecomesTheExpectedSample) {
    const LevelCase& c = GetParam();
    ScriptedRun run;
    if (c.isFloat) {
        run.format = floatFormat(16000, 1);
        run.steps = packets(std::vector<float>(1281, c.floatValue), 1, 320);
    } else {
        run.format = int16Format(16000, 1);
        run.steps = packets(std::vector<std::int16_t>(1281, c.intValue), 1, 320);
    }
    const Converted out = convert(run, 80);
    ASSERT_EQ(out.samples.size(), 1280u);
    for (std::int16_t s : out.samples) ASSERT_EQ(s, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Scaling, Level,
    ::testing::Values(
        LevelCase{"half", true, 0.5f, 0, 16383}, LevelCase{"minusHalf", true, -0.5f, 0, -16383},
        LevelCase{"fullScale", true, 1.0f, 0, 32767},
        LevelCase{"minusFullScaleIsNotMinus32768", true, -1.0f, 0, -32767},
        LevelCase{"aboveFullScale", true, 1.5f, 0, 32767},
        LevelCase{"belowMinusFullScale", true, -1.5f, 0, -32767},
        LevelCase{"tinyTruncatesToZero", true, 0.00003f, 0, 0},
        LevelCase{"tinyNegativeTruncatesTowardZero", true, -0.00003f, 0, 0},
        LevelCase{"notANumberIsSilence", true, std::numeric_limits<float>::quiet_NaN(), 0, 0},
        LevelCase{"int16Half", false, 0, 16384, 16383},
        LevelCase{"int16Minimum", false, 0, -32768, -32767},
        LevelCase{"int16Maximum", false, 0, 32767, 32766}, LevelCase{"int16One", false, 0, 1, 0}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- Chunk lengths ----

struct ChunkCase {
    std::int32_t chunkMs;
    std::size_t bytes;
};

class ChunkLength : public ::testing::TestWithParam<ChunkCase> {};

TEST_P(ChunkLength, ChunksHoldExactlyChunkMsTimes32BytesAndJoinSeamlessly) {
    const ChunkCase& c = GetParam();
    const std::size_t perChunk = c.bytes / 2;
    // A ramp at 16 kHz: sample n must come out as ramp(n), whichever chunk it lands in.
    const auto ramp = [](std::size_t n) { return float(n % 16384) / 16384.0f; };
    std::vector<float> source;
    for (std::size_t n = 0; n < 2 * perChunk + 1; ++n) source.push_back(ramp(n));
    const Converted out =
        convert({floatFormat(16000, 1), {}, {}, packets(source, 1, 160), false}, c.chunkMs);
    ASSERT_EQ(out.chunks.size(), 2u);
    EXPECT_EQ(out.chunks[0].size(), c.bytes);
    EXPECT_EQ(out.chunks[1].size(), c.bytes);
    ASSERT_EQ(out.samples.size(), 2 * perChunk);
    for (std::size_t n = 0; n < out.samples.size(); ++n)
        ASSERT_EQ(out.samples[n], toInt16(ramp(n))) << "sample " << n;
}

INSTANTIATE_TEST_SUITE_P(Lengths, ChunkLength,
                         ::testing::Values(ChunkCase{80, 2560}, ChunkCase{600, 19200},
                                           ChunkCase{750, 24000}, ChunkCase{2000, 64000}),
                         [](const auto& p) { return std::to_string(p.param.chunkMs) + "ms"; });

TEST(LoopbackConversion, ChunksAreLittleEndianAndLeaveTheCaptureThread) {
    // 258.5 / 32767 becomes sample 258 = 0x0102: the low byte comes first.
    ScriptedRun run{floatFormat(16000, 1), {}, {}, {}, false};
    run.steps = packets(std::vector<float>(81, 258.5f / 32767.0f), 1, 81);
    auto script = std::make_shared<ScriptedLoopback>();
    script->addRun(run);
    TarvexLoopbackCapture capture(script->factory());
    CaptureLog log;
    ASSERT_TRUE(capture.start(5, log.chunks(), log.errors()));
    ASSERT_TRUE(script->waitUntilDrained(0));
    capture.stop();
    const auto chunks = log.chunkList();
    ASSERT_EQ(chunks.size(), 1u);
    ASSERT_EQ(chunks[0].size(), 160u);
    EXPECT_EQ(chunks[0][0], 0x02);
    EXPECT_EQ(chunks[0][1], 0x01);
    for (std::thread::id id : log.chunkThreads()) EXPECT_NE(id, std::this_thread::get_id());
}

// ---- The converter alone: its buffers stay small however long the run ----

TEST(LoopbackPcmConverter, SourceBufferIsCompactedEvenBetweenChunks) {
    LoopbackPcmConverter converter;
    // 2 s chunks at 44.1 kHz: for 88 200 source frames no chunk is due, so only the
    // read-position rule keeps the buffer small.
    converter.reset(floatFormat(44100, 1), 2000);
    const std::atomic<bool> running{true};
    std::vector<float> packet(441, 0.25f);
    int chunks = 0;
    std::size_t largest = 0;
    for (int p = 0; p < 1000; ++p) {
        converter.appendFrames({reinterpret_cast<const std::byte*>(packet.data()),
                                std::uint32_t(packet.size()), false});
        converter.resample(running, [&](PcmChunk chunk) {
            EXPECT_EQ(chunk.size(), 64000u);
            ++chunks;
        });
        largest = std::max(largest, converter.bufferedSourceSamples());
        ASSERT_LE(converter.bufferedOutputSamples(), converter.chunkSamples());
    }
    EXPECT_EQ(chunks, 5) << "441 000 frames at step 2.75625 make 160 000 samples";
    EXPECT_LE(largest, 4096u + 2 * 441u);
}

TEST(LoopbackPcmConverter, ResamplingStopsAtOnceWhenNotRunning) {
    LoopbackPcmConverter converter;
    converter.reset(floatFormat(16000, 1), 80);
    std::vector<float> packet(2000, 0.5f);
    converter.appendFrames(
        {reinterpret_cast<const std::byte*>(packet.data()), std::uint32_t(packet.size()), false});
    const std::atomic<bool> stopped{false};
    int chunks = 0;
    converter.resample(stopped, [&](PcmChunk) { ++chunks; });
    EXPECT_EQ(chunks, 0);
    EXPECT_EQ(converter.bufferedOutputSamples(), 0u);
    EXPECT_EQ(converter.bufferedSourceSamples(), 2000u);
}
