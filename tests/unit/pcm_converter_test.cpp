#include "app/platform/microphone/pcm_converter.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

using namespace tarvex;

namespace {

template <typename T>
QByteArray nativeBytes(const std::vector<T>& samples) {
    QByteArray bytes(static_cast<qsizetype>(samples.size() * sizeof(T)), Qt::Uninitialized);
    std::memcpy(bytes.data(), samples.data(), samples.size() * sizeof(T));
    return bytes;
}

std::vector<int16_t> littleEndianSamples(const QByteArray& bytes) {
    std::vector<int16_t> samples;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        samples.push_back(qFromLittleEndian<int16_t>(bytes.constData() + i));
    return samples;
}

struct ConversionCase {
    const char* name;
    PcmFormat format;
    QByteArray input;
    std::vector<int16_t> expected;
};

// 48 kHz stereo: every third frame is taken, the frames between must not matter.
QByteArray stereo48k() {
    std::vector<int16_t> frames(32, 20000);
    auto put = [&](int frame, int16_t left, int16_t right) {
        frames[size_t(frame * 2)] = left;
        frames[size_t(frame * 2 + 1)] = right;
    };
    put(0, 100, 300);
    put(3, -1000, -2000);
    put(6, 1, 2);
    put(9, 32767, 32767);
    put(12, -32768, -32768);
    put(15, -1, -2);
    return nativeBytes(frames);
}

// A ramp of j/1024 at 44.1 kHz: the interpolated value at source position p is p/1024,
// so output k is k * 2.75625 * 32 rounded.
QByteArray ramp44k1() {
    std::vector<float> samples;
    for (int j = 0; j < 15; ++j) samples.push_back(float(j) / 1024.0f);
    return nativeBytes(samples);
}

}  // namespace

class PcmConversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(PcmConversion, GivesExactlyTheseSamples) {
    const ConversionCase& c = GetParam();
    EXPECT_EQ(littleEndianSamples(convertToMonoPcm16(c.input, c.format, 16000)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, PcmConversion,
    ::testing::Values(ConversionCase{"Int16Mono16kIsUnchanged",
                                     {16000, 1, PcmSampleType::Int16},
                                     nativeBytes<int16_t>({0, 1, -1, 32767, -32768, 1234}),
                                     {0, 1, -1, 32767, -32768, 1234}},
                      ConversionCase{"Int16Stereo48kAveragesEveryThirdFrame",
                                     {48000, 2, PcmSampleType::Int16},
                                     stereo48k(),
                                     {200, -1500, 2, 32767, -32768, -2}},
                      ConversionCase{"Float44k1MonoInterpolates",
                                     {44100, 1, PcmSampleType::Float32},
                                     ramp44k1(),
                                     {0, 88, 176, 265, 353, 441}},
                      ConversionCase{"FloatStereoIsLimited",
                                     {16000, 2, PcmSampleType::Float32},
                                     nativeBytes<float>({1.5f, 1.5f, -1.5f, -1.5f, 1.0f, -1.0f,
                                                         0.25f, 0.75f, 1.0f, 1.0f, -1.0f, -1.0f}),
                                     {32767, -32768, 0, 16384, 32767, -32768}},
                      ConversionCase{
                          "Int32MonoRoundsHalvesAwayFromZero",
                          {16000, 1, PcmSampleType::Int32},
                          nativeBytes<int32_t>({0x40000000, std::numeric_limits<int32_t>::min(),
                                                65536, 32768, -32768, 32767}),
                          {16384, -32768, 1, 1, -1, 0}},
                      ConversionCase{"UInt8MonoIsCentredOn128",
                                     {16000, 1, PcmSampleType::UInt8},
                                     nativeBytes<uint8_t>({0, 128, 255, 64}),
                                     {-32768, 0, 32512, -16384}},
                      ConversionCase{"Int16Mono8kIsUpsampledBetweenFrames",
                                     {8000, 1, PcmSampleType::Int16},
                                     nativeBytes<int16_t>({0, 100, -100}),
                                     {0, 50, 100, 0, -100}},
                      ConversionCase{"ThreeChannelsAreAveraged",
                                     {16000, 3, PcmSampleType::Int16},
                                     nativeBytes<int16_t>({300, 600, 900, -3, 0, 0}),
                                     {600, -1}},
                      ConversionCase{"AnIncompleteFrameGivesNothing",
                                     {16000, 2, PcmSampleType::Int16},
                                     nativeBytes<int16_t>({500}),
                                     {}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(PcmConverter, BlocksSplitAnywhereGiveTheSameStreamAsOneBuffer) {
    std::mt19937 random(7);
    std::vector<int16_t> frames;
    for (int i = 0; i < 2 * 3000; ++i)
        frames.push_back(static_cast<int16_t>(int(random() % 65536) - 32768));
    const QByteArray input = nativeBytes(frames);
    const PcmFormat format{44100, 2, PcmSampleType::Int16};
    const QByteArray whole = convertToMonoPcm16(input, format, 16000);

    PcmConverter converter(format, 16000);
    QByteArray streamed;
    for (qsizetype at = 0; at < input.size();) {
        // Odd sizes split samples and frames.
        const qsizetype size = std::min<qsizetype>(1 + random() % 37, input.size() - at);
        streamed += converter.convert(QByteArrayView(input).sliced(at, size));
        at += size;
    }
    EXPECT_EQ(streamed.size(), whole.size());
    EXPECT_EQ(streamed, whole);
}

// Ten seconds of a 100 Hz tone in 100 ms device blocks: the output must be exactly ten
// seconds long and still in phase with the tone at the end.
TEST(PcmConverter, LongStreamsDoNotDrift) {
    constexpr int kRate = 44100;
    PcmConverter converter({kRate, 1, PcmSampleType::Float32}, 16000);
    QByteArray out;
    std::vector<float> block;
    for (int frame = 0; frame < kRate * 10; ++frame) {
        block.push_back(float(0.5 * std::sin(2 * std::numbers::pi * 100 * frame / kRate)));
        if (block.size() == kRate / 10) {
            out += converter.convert(nativeBytes(block));
            block.clear();
        }
    }
    const auto samples = littleEndianSamples(out);
    // The last output sample sits at source frame 440 997.24; frame 440 999 is the last one.
    ASSERT_EQ(samples.size(), 160000u);
    int worst = 0;
    for (size_t k = 0; k < samples.size(); ++k) {
        const double expected =
            std::round(16384 * std::sin(2 * std::numbers::pi * 100 * k / 16000.0));
        worst = std::max(worst, int(std::abs(samples[k] - expected)));
    }
    EXPECT_LE(worst, 2);
}

TEST(PcmConverter, ResetStartsANewStream) {
    const PcmFormat format{8000, 1, PcmSampleType::Int16};
    PcmConverter converter(format, 16000);
    converter.convert(nativeBytes<int16_t>({1000, 2000}));
    converter.convert(QByteArray("\x01", 1));  // half a sample left over
    converter.reset();
    EXPECT_EQ(littleEndianSamples(converter.convert(nativeBytes<int16_t>({0, 100}))),
              (std::vector<int16_t>{0, 50, 100}));
}

TEST(PcmConverter, RefusesFormatsWithoutRateOrChannels) {
    EXPECT_THROW(PcmConverter({0, 1, PcmSampleType::Int16}, 16000), std::invalid_argument);
    EXPECT_THROW(PcmConverter({48000, 0, PcmSampleType::Int16}, 16000), std::invalid_argument);
    EXPECT_THROW(PcmConverter({48000, 2, PcmSampleType::Int16}, 0), std::invalid_argument);
}
