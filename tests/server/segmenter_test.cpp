#include "server/realtime/segmenter.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace tarvex::server {
// Failure messages show the whole config.
inline void PrintTo(const SegmenterConfig& c, std::ostream* os) {
    *os << "{min " << c.minFlushBytes << ", max " << c.maxFlushBytes << ", overlap "
        << c.overlapBytes << ", threshold " << c.silenceThreshold << ", silentChunks "
        << c.silenceFlushChunks << ", intervalMs " << c.flushIntervalMs << "}";
}
}  // namespace tarvex::server

using namespace tarvex::server;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr qint64 kNever = 1'000'000'000;

struct FakeClock {
    qint64 now = 0;
    std::function<qint64()> fn() {
        return [this] { return now; };
    }
};

void putSample(QByteArray& out, qsizetype at, int value) {
    qToLittleEndian<qint16>(static_cast<qint16>(std::clamp(value, -32768, 32767)), out.data() + at);
}

// A 440 Hz tone (amplitude ~3000) and near-silence, with a continuous phase and random dither so
// that no two stretches of audio are byte-identical and a misplaced byte shows.
class Signal {
public:
    explicit Signal(unsigned seed = 1) : rng_(seed) {}
    QByteArray tone(qsizetype bytes) { return make(bytes, 3000.0, 20); }
    QByteArray quiet(qsizetype bytes) { return make(bytes, 0.0, 30); }

private:
    QByteArray make(qsizetype bytes, double amplitude, int dither) {
        QByteArray out(bytes, '\0');
        std::uniform_int_distribution<int> noise(-dither, dither);
        for (qsizetype at = 0; at + 1 < bytes; at += 2, ++sample_) {
            const double wave = amplitude * std::sin(2.0 * kPi * 440.0 * sample_ / 16000.0);
            putSample(out, at, static_cast<int>(std::lround(wave)) + noise(rng_));
        }
        return out;
    }
    std::mt19937 rng_;
    qint64 sample_ = 0;
};

// Samples alternating +value and -value: a chunk whose mean absolute level is exactly |value|.
QByteArray constantLevel(qsizetype bytes, int value) {
    QByteArray out(bytes, '\0');
    for (qsizetype at = 0; at + 1 < bytes; at += 2)
        putSample(out, at, (at / 2) % 2 ? -value : value);
    return out;
}

// Thresholds that keep the segmenter from flushing, so a test sees one rule at a time.
SegmenterConfig quietConfig(qint64 min, qint64 max, qint64 overlap) {
    return {.minFlushBytes = min,
            .maxFlushBytes = max,
            .overlapBytes = overlap,
            .silenceThreshold = 85,
            .silenceFlushChunks = kNever,
            .flushIntervalMs = kNever};
}

}  // namespace

// ---------------------------------------------------------------------------------------------

struct LevelCase {
    const char* name;
    std::vector<uchar> bytes;
    double level;
};
inline void PrintTo(const LevelCase& c, std::ostream* os) {
    *os << c.name;
}

class SegmenterMeanLevel : public ::testing::TestWithParam<LevelCase> {};

TEST_P(SegmenterMeanLevel, AveragesAbsoluteLittleEndianSamples) {
    const auto& c = GetParam();
    const QByteArray pcm(reinterpret_cast<const char*>(c.bytes.data()),
                         static_cast<qsizetype>(c.bytes.size()));
    EXPECT_DOUBLE_EQ(Segmenter::meanAbsoluteLevel(pcm), c.level);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SegmenterMeanLevel,
    ::testing::Values(LevelCase{"empty", {}, 0.0}, LevelCase{"loneByte", {0x7f}, 0.0},
                      LevelCase{"littleEndian", {0x01, 0x02}, 513.0},
                      LevelCase{"minusOne", {0xff, 0xff}, 1.0},
                      LevelCase{"mostNegative", {0x00, 0x80}, 32768.0},
                      LevelCase{"mostPositive", {0xff, 0x7f}, 32767.0},
                      LevelCase{"signCancelsNot", {0xe8, 0x03, 0x18, 0xfc}, 1000.0},
                      LevelCase{"mean", {0x64, 0x00, 0xd4, 0xfe}, 200.0},
                      LevelCase{"oddTrailingByteIgnored", {0x64, 0x00, 0xd4, 0xfe, 0x7f}, 200.0}),
    [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------------------------

struct ThresholdCase {
    const char* name;
    qint64 threshold;
    int sampleLevel;
    bool speech;
};
inline void PrintTo(const ThresholdCase& c, std::ostream* os) {
    *os << c.name;
}

class SegmenterThreshold : public ::testing::TestWithParam<ThresholdCase> {};

TEST_P(SegmenterThreshold, DecidesWhetherAChunkIsSpeech) {
    const auto& c = GetParam();
    FakeClock clock;
    SegmenterConfig config = quietConfig(32000, 160000, 16000);
    config.silenceThreshold = c.threshold;
    Segmenter s(config, clock.fn());
    const QByteArray chunk = constantLevel(24000, c.sampleLevel);
    EXPECT_TRUE(s.push(chunk).empty());
    const auto flushed = s.flush();
    ASSERT_EQ(flushed.has_value(), c.speech);
    if (c.speech) {
        EXPECT_EQ(*flushed, chunk);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SegmenterThreshold,
                         ::testing::Values(ThresholdCase{"justBelow", 85, 84, false},
                                           ThresholdCase{"atThreshold", 85, 85, true},
                                           ThresholdCase{"zeroThresholdHearsZeros", 0, 0, true},
                                           ThresholdCase{"negativeThresholdIsZero", -5, 0, true},
                                           ThresholdCase{"toneBelowHighThreshold", 4000, 3000,
                                                         false}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------------------------

struct SilenceCase {
    const char* name;
    enum Kind { zeros, noise, belowThreshold } kind;
    qsizetype chunkBytes;
    int chunks;
};
inline void PrintTo(const SilenceCase& c, std::ostream* os) {
    *os << c.name;
}

class SegmenterSilenceOnly : public ::testing::TestWithParam<SilenceCase> {};

TEST_P(SegmenterSilenceOnly, NeverEmitsAndKeepsOnlyTheLeadIn) {
    const auto& c = GetParam();
    constexpr qint64 overlap = 16000;
    FakeClock clock;
    SegmenterConfig config = quietConfig(32000, 160000, overlap);
    config.silenceFlushChunks = 1;
    config.flushIntervalMs = 500;
    Segmenter s(config, clock.fn());
    const qsizetype total = c.chunkBytes * c.chunks;
    const QByteArray stream = c.kind == SilenceCase::zeros   ? QByteArray(total, '\0')
                              : c.kind == SilenceCase::noise ? Signal().quiet(total)
                                                             : constantLevel(total, 84);
    for (int i = 0; i < c.chunks; ++i) {
        clock.now += 750;
        ASSERT_TRUE(s.push(stream.mid(i * c.chunkBytes, c.chunkBytes)).empty()) << "chunk " << i;
        ASSERT_LE(s.bufferedBytes(), overlap);
    }
    EXPECT_EQ(s.bufferedBytes(), std::min<qint64>(overlap, total / 2 * 2));
    EXPECT_EQ(s.flush(), std::nullopt);
    EXPECT_EQ(s.bufferedBytes(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SegmenterSilenceOnly,
    ::testing::Values(SilenceCase{"zeros", SilenceCase::zeros, 24000, 40},
                      SilenceCase{"noise", SilenceCase::noise, 24000, 40},
                      SilenceCase{"justBelowThreshold", SilenceCase::belowThreshold, 24000, 40},
                      SilenceCase{"oneHugeChunk", SilenceCase::zeros, 2'000'000, 1},
                      SilenceCase{"tinyOddChunks", SilenceCase::noise, 101, 500}),
    [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------------------------

// Chunks of tone (T) and quiet (S) pushed in order; the last push, and only it, emits a segment
// made of the stream's trailing segmentBytes.
struct PatternCase {
    const char* name;
    const char* pattern;
    qsizetype chunkBytes;
    qint64 minBytes;
    qint64 overlapBytes;
    qint64 silentChunks;
    qsizetype segmentBytes;
};
inline void PrintTo(const PatternCase& c, std::ostream* os) {
    *os << c.name;
}

class SegmenterSilenceRule : public ::testing::TestWithParam<PatternCase> {};

TEST_P(SegmenterSilenceRule, FlushesAfterQuietChunksFollowingSpeech) {
    const auto& c = GetParam();
    FakeClock clock;
    SegmenterConfig config = quietConfig(c.minBytes, 1'000'000, c.overlapBytes);
    config.silenceFlushChunks = c.silentChunks;
    Segmenter s(config, clock.fn());
    Signal signal;
    QByteArray stream;
    const std::string pattern = c.pattern;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const QByteArray chunk =
            pattern[i] == 'T' ? signal.tone(c.chunkBytes) : signal.quiet(c.chunkBytes);
        stream += chunk;
        clock.now += 750;
        const auto segments = s.push(chunk);
        if (i + 1 < pattern.size()) {
            EXPECT_TRUE(segments.empty()) << "early flush at chunk " << i;
        } else {
            ASSERT_EQ(segments.size(), 1u);
            EXPECT_EQ(segments[0].size(), c.segmentBytes);
            EXPECT_EQ(segments[0], stream.right(c.segmentBytes));
        }
    }
    // Only the overlap stays, and it is not speech to flush again.
    EXPECT_EQ(s.bufferedBytes(), c.overlapBytes);
    EXPECT_EQ(s.flush(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SegmenterSilenceRule,
    ::testing::Values(
        PatternCase{"threeQuietAfterSpeech", "TTSSS", 24000, 32000, 16000, 3, 120000},
        PatternCase{"oneQuiet", "TS", 24000, 32000, 16000, 1, 48000},
        PatternCase{"zeroQuietFlushesOnceMinimumReached", "TT", 24000, 32000, 16000, 0, 48000},
        PatternCase{"waitsForMinimum", "TSSSS", 8000, 40000, 16000, 3, 40000},
        PatternCase{"speechRestartsTheCount", "TSSTSSS", 16000, 32000, 8000, 3, 112000},
        PatternCase{"leadInTrimmedToOverlap", "SSSTTSSS", 24000, 32000, 16000, 3, 136000},
        PatternCase{"shortLeadInKeptWhole", "STSSS", 8000, 32000, 16000, 3, 40000}),
    [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------------------------

struct SizeCase {
    const char* name;
    qsizetype chunkBytes;
    qint64 minBytes;
    qint64 maxBytes;
    qint64 overlapBytes;
};
inline void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.name;
}

class SegmenterSizeRule : public ::testing::TestWithParam<SizeCase> {};

// On unbroken speech only the size rule fires: every segment is exactly max bytes, starts with the
// previous one's last overlap bytes, and the segments together rebuild the stream.
TEST_P(SegmenterSizeRule, CutsContinuousToneIntoMaxSizedOverlappingSegments) {
    const auto& c = GetParam();
    FakeClock clock;
    Segmenter s(quietConfig(c.minBytes, c.maxBytes, c.overlapBytes), clock.fn());
    const QByteArray stream = Signal().tone(1'200'001);

    std::vector<QByteArray> segments;
    for (qsizetype at = 0; at < stream.size(); at += c.chunkBytes) {
        for (auto& segment : s.push(stream.mid(at, c.chunkBytes))) {
            EXPECT_EQ(segment.size(), c.maxBytes);
            segments.push_back(std::move(segment));
        }
        ASSERT_LT(s.bufferedBytes(), c.maxBytes);
    }
    ASSERT_GE(segments.size(), 2u);
    if (auto last = s.flush()) segments.push_back(std::move(*last));

    QByteArray rebuilt = segments[0];
    for (size_t i = 1; i < segments.size(); ++i) {
        ASSERT_TRUE(segments[i].startsWith(segments[i - 1].right(c.overlapBytes))) << i;
        rebuilt += segments[i].mid(c.overlapBytes);
    }
    EXPECT_EQ(rebuilt, stream.left(stream.size() / 2 * 2));
}

INSTANTIATE_TEST_SUITE_P(Table, SegmenterSizeRule,
                         ::testing::Values(SizeCase{"typical", 24000, 32000, 160000, 24000},
                                           SizeCase{"oddChunks", 24001, 32000, 160000, 24000},
                                           SizeCase{"smallOddChunks", 7777, 32000, 96000, 16000},
                                           SizeCase{"chunkLargerThanMax", 500001, 32000, 160000,
                                                    24000},
                                           SizeCase{"noOverlap", 24000, 32000, 100000, 0},
                                           SizeCase{"chunkEqualsMax", 24000, 24000, 24000, 0}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------------------------

TEST(SegmenterIntervalRule, CountsFromFirstSpeechNotFromLeadInOrLastFlush) {
    FakeClock clock;
    SegmenterConfig config = quietConfig(32000, 1'000'000, 8000);
    config.flushIntervalMs = 3000;
    Segmenter s(config, clock.fn());
    Signal signal;
    QByteArray stream;
    auto push = [&](QByteArray chunk) {
        stream += chunk;
        return s.push(std::move(chunk));
    };

    for (int i = 0; i < 4; ++i, clock.now += 750) EXPECT_TRUE(push(signal.quiet(24000)).empty());
    clock.now = 10000;
    EXPECT_TRUE(push(signal.tone(24000)).empty());  // over the minimum, but speech just began
    clock.now = 12999;
    EXPECT_TRUE(push(signal.tone(24000)).empty());
    clock.now = 13000;
    auto segments = push(signal.quiet(24000));
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0], stream.right(8000 + 3 * 24000));

    // The next interval starts with the next speech, not with the flush.
    clock.now = 13500;
    EXPECT_TRUE(push(signal.tone(24000)).empty());
    clock.now = 16000;
    EXPECT_TRUE(push(signal.tone(24000)).empty());
    clock.now = 16500;
    segments = push(signal.tone(24000));
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0], stream.right(8000 + 3 * 24000));
}

TEST(SegmenterIntervalRule, WaitsForTheMinimumOnceDue) {
    FakeClock clock;
    SegmenterConfig config = quietConfig(32000, 1'000'000, 8000);
    config.flushIntervalMs = 3000;
    Segmenter s(config, clock.fn());
    Signal signal;
    QByteArray stream;
    for (int i = 0; i < 3; ++i) {
        stream += signal.tone(8000);
        EXPECT_TRUE(s.push(stream.right(8000)).empty()) << i;
        clock.now += 5000;
    }
    stream += signal.tone(8000);
    const auto segments = s.push(stream.right(8000));
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0], stream);
}

// Speech left over from a size cut starts a segment of its own, with a fresh interval: on steady
// speech that reaches max well within the interval, every segment is cut at max.
TEST(SegmenterIntervalRule, RestartsForSpeechLeftOverFromASizeCut) {
    FakeClock clock;
    SegmenterConfig config = quietConfig(32000, 100000, 16000);
    config.flushIntervalMs = 3000;
    Segmenter s(config, clock.fn());
    const QByteArray stream = Signal().tone(40 * 30000);
    int segments = 0;
    for (qsizetype at = 0; at < stream.size(); at += 30000, clock.now += 750) {
        for (const QByteArray& segment : s.push(stream.mid(at, 30000))) {
            EXPECT_EQ(segment.size(), 100000) << "at " << clock.now << " ms";
            ++segments;
        }
    }
    EXPECT_GE(segments, 10);
}

// ---------------------------------------------------------------------------------------------

// After a flush the buffer holds the emitted segment's voiced tail; it must neither trigger the
// next flush nor come back from flush().
class SegmenterCarriedOverlap : public ::testing::Test {
protected:
    void SetUp() override {
        SegmenterConfig config = quietConfig(32000, 160000, 24000);
        config.silenceFlushChunks = 1;
        config.flushIntervalMs = 3000;
        s_.configure(config);
        first_ = signal_.tone(24000);
        second_ = signal_.tone(24000);
        ASSERT_TRUE(s_.push(first_).empty());
        clock_.now = 3000;
        const auto segments = s_.push(second_);
        ASSERT_EQ(segments.size(), 1u);
        ASSERT_EQ(segments[0], first_ + second_);
        ASSERT_EQ(s_.bufferedBytes(), 24000);
    }
    FakeClock clock_;
    Segmenter s_{{}, clock_.fn()};
    Signal signal_;
    QByteArray first_;
    QByteArray second_;
};

TEST_F(SegmenterCarriedOverlap, IsNotSpeechForTheSilenceOrIntervalRules) {
    clock_.now = 100000;
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(s_.push(signal_.quiet(24000)).empty()) << i;
    EXPECT_EQ(s_.flush(), std::nullopt);
}

TEST_F(SegmenterCarriedOverlap, IsNotReturnedByFlushAlone) {
    EXPECT_EQ(s_.flush(), std::nullopt);
    EXPECT_EQ(s_.bufferedBytes(), 0);
}

TEST_F(SegmenterCarriedOverlap, StartsTheNextSegmentWhenSpeechGoesOn) {
    const QByteArray third = signal_.tone(24000);
    const QByteArray pause = signal_.quiet(8000);
    EXPECT_TRUE(s_.push(third).empty());
    const auto segments = s_.push(pause);
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0], second_ + third + pause);
}

// ---------------------------------------------------------------------------------------------

TEST(SegmenterFlush, HandsOverSpeechBelowTheMinimumAndKeepsNothing) {
    FakeClock clock;
    Segmenter s(quietConfig(32000, 160000, 16000), clock.fn());
    Signal signal;
    const QByteArray lead = signal.quiet(4000);
    const QByteArray word = signal.tone(8000);
    EXPECT_TRUE(s.push(lead).empty());
    EXPECT_TRUE(s.push(word).empty());
    EXPECT_EQ(s.flush(), lead + word);
    EXPECT_EQ(s.bufferedBytes(), 0);

    // Neither an overlap nor a pending odd byte survives an explicit flush.
    const QByteArray odd = signal.tone(8002).left(8001);
    EXPECT_TRUE(s.push(odd).empty());
    EXPECT_EQ(s.flush(), odd.left(8000));
    const QByteArray next = signal.tone(8000);
    EXPECT_TRUE(s.push(next).empty());
    EXPECT_EQ(s.flush(), next);
    EXPECT_EQ(s.flush(), std::nullopt);
}

TEST(SegmenterOddChunks, CarryTheOddByteIntoTheNextChunk) {
    FakeClock clock;
    Segmenter s(quietConfig(32000, 1'000'000, 0), clock.fn());
    const QByteArray stream = Signal().tone(100001);
    qsizetype at = 0;
    for (const qsizetype size : {24001, 3, 1, 1, 23997, 51998}) {
        EXPECT_TRUE(s.push(stream.mid(at, size)).empty());
        at += size;
        EXPECT_EQ(s.bufferedBytes(), at / 2 * 2);
    }
    ASSERT_EQ(at, stream.size());
    EXPECT_EQ(s.flush(), stream.left(100000));
}

TEST(SegmenterOddChunks, LoneByteIsNotAudioYet) {
    FakeClock clock;
    Segmenter s({}, clock.fn());
    EXPECT_TRUE(s.push(QByteArray(1, '\x7f')).empty());
    EXPECT_TRUE(s.push(QByteArray()).empty());
    EXPECT_EQ(s.bufferedBytes(), 0);
    EXPECT_EQ(s.flush(), std::nullopt);
}

// ---------------------------------------------------------------------------------------------

struct SanitiseCase {
    const char* name;
    SegmenterConfig input;
    SegmenterConfig expected;
};
inline void PrintTo(const SanitiseCase& c, std::ostream* os) {
    *os << c.name;
}

class SegmenterSanitise : public ::testing::TestWithParam<SanitiseCase> {};

TEST_P(SegmenterSanitise, RepairsNonsense) {
    const auto& c = GetParam();
    EXPECT_EQ(Segmenter::sanitised(c.input), c.expected);
    FakeClock clock;
    Segmenter s(c.input, clock.fn());
    EXPECT_EQ(s.config(), c.expected);
    s.configure({});
    s.configure(c.input);
    EXPECT_EQ(s.config(), c.expected);
}

constexpr qint64 kCap = Segmenter::kMaxSegmentBytes;

INSTANTIATE_TEST_SUITE_P(
    Table, SegmenterSanitise,
    ::testing::Values(
        SanitiseCase{
            "valid", {32000, 160000, 16000, 85, 3, 3000}, {32000, 160000, 16000, 85, 3, 3000}},
        // The client's own defaults overlap by more than the minimum.
        SanitiseCase{"clientDefaults", {}, {32000, 160000, 48000, 85, 3, 3000}},
        SanitiseCase{"negatives", {-1, -1, -1, -1, -1, -1}, {0, 2, 0, 0, 0, 0}},
        SanitiseCase{"oddByteCounts",
                     {32001, 160001, 16001, 85, 3, 3000},
                     {32000, 160000, 16000, 85, 3, 3000}},
        SanitiseCase{
            "maxBelowMin", {64000, 32000, 16000, 85, 3, 3000}, {64000, 64000, 16000, 85, 3, 3000}},
        SanitiseCase{"overlapEqualsMax",
                     {32000, 160000, 160000, 85, 3, 3000},
                     {32000, 160000, 159998, 85, 3, 3000}},
        SanitiseCase{
            "oddOverlap", {32000, 160000, 31999, 85, 3, 3000}, {32000, 160000, 31998, 85, 3, 3000}},
        SanitiseCase{"zeroMinKeepsOverlap",
                     {0, 160000, 48000, 85, 3, 3000},
                     {0, 160000, 48000, 85, 3, 3000}},
        SanitiseCase{"maxOfOneByte", {0, 1, 0, 85, 3, 3000}, {0, 2, 0, 85, 3, 3000}},
        SanitiseCase{"hugeByteCounts",
                     {1'000'000'000'001, 5'000'000'000'000, 1'000'000'000'000, 85, 3, 3000},
                     {kCap, kCap, kCap - 2, 85, 3, 3000}},
        SanitiseCase{"hugeCountsThatAreNotBytes",
                     {32000, 160000, 16000, 1'000'000'000, 1'000'000'000, 1'000'000'000'000},
                     {32000, 160000, 16000, 1'000'000'000, 1'000'000'000, 1'000'000'000'000}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(SegmenterDegenerateConfig, StillMakesProgress) {
    FakeClock clock;
    const QByteArray tone = Signal().tone(12);

    // Everything zero: one-sample segments, each emitted at once.
    Segmenter zero({0, 0, 0, 85, 0, 0}, clock.fn());
    EXPECT_EQ(zero.push(tone),
              (std::vector<QByteArray>{tone.mid(0, 2), tone.mid(2, 2), tone.mid(4, 2),
                                       tone.mid(6, 2), tone.mid(8, 2), tone.mid(10, 2)}));

    // Overlap clamped just below a tiny minimum: each cut moves on by one sample.
    Segmenter tight(quietConfig(4, 4, 100), clock.fn());
    EXPECT_EQ(tight.push(tone),
              (std::vector<QByteArray>{tone.mid(0, 4), tone.mid(2, 4), tone.mid(4, 4),
                                       tone.mid(6, 4), tone.mid(8, 4)}));
    EXPECT_EQ(tight.flush(), std::nullopt);  // the last sample was sent already
}

// ---------------------------------------------------------------------------------------------

TEST(SegmenterConfigure, KeepsBufferedAudioAndAppliesNewLimitsOnTheNextPush) {
    FakeClock clock;
    Segmenter s(quietConfig(32000, 1'000'000, 8000), clock.fn());
    const QByteArray stream = Signal().tone(96000);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(s.push(stream.mid(i * 24000, 24000)).empty());

    s.configure(quietConfig(30000, 30000, 0));
    EXPECT_EQ(s.bufferedBytes(), 72000);
    EXPECT_EQ(s.push(stream.mid(72000)),
              (std::vector<QByteArray>{stream.mid(0, 30000), stream.mid(30000, 30000),
                                       stream.mid(60000, 30000)}));
    EXPECT_EQ(s.flush(), stream.mid(90000));
}

TEST(SegmenterConfigure, ShrinksSilentLeadInToTheNewOverlap) {
    FakeClock clock;
    Segmenter s(quietConfig(64000, 160000, 24000), clock.fn());
    Signal signal;
    QByteArray stream;
    for (int i = 0; i < 3; ++i) {
        stream += signal.quiet(24000);
        EXPECT_TRUE(s.push(stream.right(24000)).empty());
    }
    EXPECT_EQ(s.bufferedBytes(), 24000);
    s.configure(quietConfig(64000, 160000, 8000));
    EXPECT_EQ(s.bufferedBytes(), 8000);
    const QByteArray word = signal.tone(24000);
    EXPECT_TRUE(s.push(word).empty());
    EXPECT_EQ(s.flush(), stream.right(8000) + word);
}

// ---------------------------------------------------------------------------------------------

// Random streams of speech and pauses, odd chunk sizes, a moving clock and occasional
// reconfiguring: whatever happens, segments respect the limits, come out in stream order as whole
// samples, each carries speech not sent before, and no speech is lost.
struct StreamCase {
    const char* name;
    SegmenterConfig config;
};
inline void PrintTo(const StreamCase& c, std::ostream* os) {
    *os << c.name;
}

const std::vector<StreamCase> kStreamCases = {
    {"clientDefaults", {}},
    {"small", {4000, 12000, 2000, 85, 1, 500}},
    {"noOverlap", {32000, 160000, 0, 85, 3, 3000}},
    {"flushOnFirstQuietChunk", {8000, 40000, 4000, 85, 0, kNever}},
    {"zeroInterval", {16000, 64000, 8000, 85, kNever, 0}},
    {"oddAndInverted", {64001, 30001, 16001, 85, 2, 2000}},
};

class SegmenterRandomStream : public ::testing::TestWithParam<StreamCase> {};

TEST_P(SegmenterRandomStream, SegmentsAreBoundedOrderedAndCarryAllSpeech) {
    for (unsigned seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 rng(seed);

        struct Chunk {
            qsizetype at;
            qsizetype size;
            bool voiced;
        };
        std::vector<Chunk> chunks;
        qsizetype total = 0;
        while (total < 1'200'000) {
            const bool voiced = rng() % 2 == 0;
            for (unsigned run = 1 + rng() % 6; run > 0; --run) {
                const qsizetype size = 400 + rng() % 40000;
                chunks.push_back({total, size, voiced});
                total += size;
            }
        }

        // The segmenter sees chunk i as the whole samples in [at & ~1, (at + size) & ~1).
        QByteArray stream(total, '\x11');
        std::vector<qint64> voicedBefore(total + 1, 0);  // voiced bytes in [0, i)
        std::uniform_int_distribution<int> dither(-30, 30);
        size_t chunk = 0;
        for (qsizetype at = 0; at + 1 < total; at += 2) {
            while (((chunks[chunk].at + chunks[chunk].size) & ~qsizetype{1}) <= at) ++chunk;
            const bool voiced = chunks[chunk].voiced;
            const double wave =
                voiced ? 3000.0 * std::sin(2.0 * kPi * 440.0 * (at / 2) / 16000.0) : 0;
            putSample(stream, at, static_cast<int>(std::lround(wave)) + dither(rng));
            voicedBefore[at + 1] = voicedBefore[at] + voiced;
            voicedBefore[at + 2] = voicedBefore[at + 1] + voiced;
        }
        const qsizetype aligned = total / 2 * 2;
        if (aligned < total) voicedBefore[total] = voicedBefore[aligned];

        FakeClock clock;
        Segmenter s(GetParam().config, clock.fn());
        std::vector<char> covered(total, 0);
        qsizetype lastStart = 0;
        qsizetype coveredEnd = 0;
        auto check = [&](const QByteArray& segment, bool explicitFlush) {
            const SegmenterConfig& limits = s.config();
            ASSERT_FALSE(segment.isEmpty());
            EXPECT_EQ(segment.size() % 2, 0);
            if (!explicitFlush) {
                EXPECT_GE(segment.size(), limits.minFlushBytes);
            }
            EXPECT_LE(segment.size(), limits.maxFlushBytes);
            const qsizetype at =
                stream.indexOf(segment.left(std::min<qsizetype>(segment.size(), 256)), lastStart);
            ASSERT_GE(at, 0) << "not a stretch of the stream at or after the previous segment";
            ASSERT_EQ(at % 2, 0);
            ASSERT_EQ(stream.mid(at, segment.size()), segment);
            const qsizetype end = at + segment.size();
            EXPECT_GT(voicedBefore[end] - voicedBefore[std::max(at, coveredEnd)], 0)
                << "segment at " << at << " holds no new speech";
            std::fill(covered.begin() + at, covered.begin() + end, 1);
            lastStart = at;
            coveredEnd = std::max(coveredEnd, end);
        };

        for (const Chunk& c : chunks) {
            clock.now += c.size / 32 + rng() % 50;
            if (rng() % 100 < 3) s.configure(kStreamCases[rng() % kStreamCases.size()].config);
            for (const QByteArray& segment : s.push(stream.mid(c.at, c.size))) {
                check(segment, false);
                if (testing::Test::HasFatalFailure()) return;
            }
            ASSERT_LT(s.bufferedBytes(), s.config().maxFlushBytes);
        }
        if (const auto last = s.flush()) check(*last, true);
        if (testing::Test::HasFatalFailure()) return;

        qsizetype lost = -1;
        for (qsizetype i = 0; i < aligned && lost < 0; ++i) {
            if (voicedBefore[i + 1] > voicedBefore[i] && !covered[i]) lost = i;
        }
        EXPECT_EQ(lost, -1) << "speech at byte " << lost << " was never sent";
    }
}

INSTANTIATE_TEST_SUITE_P(Configs, SegmenterRandomStream, ::testing::ValuesIn(kStreamCases),
                         [](const auto& p) { return std::string(p.param.name); });
