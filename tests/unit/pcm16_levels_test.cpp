// Level measures, mixing and levelling against their definition, written here one sample at a
// time in double with std::round: the production code works in blocks with its own rounding, and
// must agree with it to the sample on every length, at full scale and on exact halves.
#include "app/session/pcm16_levels.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace tarvex;

namespace {

std::vector<int> samplesOf(const QByteArray& pcm) {
    std::vector<int> out;
    for (qsizetype i = 0; i + 1 < pcm.size(); i += 2)
        out.push_back(qFromLittleEndian<qint16>(pcm.constData() + i));
    return out;
}

// `samples` as PCM, with a stray odd byte after them when `oddTail` is set.
QByteArray pcmOf(const std::vector<int>& samples, bool oddTail = false) {
    QByteArray out(qsizetype(samples.size()) * 2 + (oddTail ? 1 : 0), '\x7f');
    for (size_t i = 0; i < samples.size(); ++i)
        qToLittleEndian<qint16>(qint16(samples[i]), out.data() + 2 * i);
    return out;
}

std::vector<int> generate(int count, const std::function<int(int)>& sample) {
    std::vector<int> out(size_t(count), 0);
    for (int i = 0; i < count; ++i) out[size_t(i)] = sample(i);
    return out;
}

std::vector<int> noise(int count, int amplitude, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> pick(-amplitude, std::min(amplitude, 32767));
    return generate(count, [&](int) { return pick(rng); });
}

// The definitions, one sample at a time.
namespace definition {

int peak(const QByteArray& pcm) {
    int p = 0;
    for (int s : samplesOf(pcm)) p = std::max(p, std::abs(s));
    return p;
}

bool audible(const QByteArray& pcm) {
    const std::vector<int> s = samplesOf(pcm);
    if (s.empty()) return false;
    qint64 sum = 0;
    for (int v : s) sum += std::abs(v);
    return sum / qint64(s.size()) >= 25 || peak(pcm) >= 260;
}

void put(QByteArray& out, size_t i, double value) {
    const double v = std::clamp(std::round(value), -32768.0, 32767.0);
    qToLittleEndian<qint16>(qint16(v), out.data() + 2 * i);
}

QByteArray mix(const QByteArray& a, const QByteArray& b) {
    if (audible(a) && !audible(b)) return a;
    if (audible(b) && !audible(a)) return b;
    if (!audible(a) && !audible(b)) return b.size() > a.size() ? b : a;
    const int peakSum = peak(a) + peak(b);
    const double scale = peakSum <= 30000 ? 1.0 : 30000.0 / peakSum;
    QByteArray out(std::max(a.size(), b.size()), '\0');
    const std::vector<int> x = samplesOf(a), y = samplesOf(b);
    for (size_t i = 0; i < size_t(out.size() / 2); ++i)
        put(out, i, double((i < x.size() ? x[i] : 0) + (i < y.size() ? y[i] : 0)) * scale);
    return out;
}

QByteArray level(const QByteArray& pcm, double& gain) {
    const std::vector<int> s = samplesOf(pcm);
    if (s.empty()) return pcm;
    double squares = 0;
    for (int v : s) squares += double(v) * v;
    const double rms = std::sqrt(squares / double(s.size()));
    if (rms <= 1.0) return pcm;
    gain = gain * 0.85 + std::clamp(9000.0 / rms, 0.6, 4.0) * 0.15;
    QByteArray out(pcm.size(), '\0');
    for (size_t i = 0; i < s.size(); ++i) put(out, i, s[i] * gain);
    return out;
}

}  // namespace definition

struct MixCase {
    const char* name;
    QByteArray mic;
    QByteArray system;
    std::vector<int> leading;  // the first samples of the mix, worked out by hand
};

void PrintTo(const MixCase& c, std::ostream* os) {
    *os << c.name;
}

class Pcm16MixDefinition : public ::testing::TestWithParam<MixCase> {};

TEST_P(Pcm16MixDefinition, AgreesToTheSample) {
    const MixCase& c = GetParam();
    const QByteArray mixed = pcm16::mixPreserveLevels(c.mic, c.system);
    EXPECT_EQ(mixed, definition::mix(c.mic, c.system));
    const std::vector<int> got = samplesOf(mixed);
    ASSERT_GE(got.size(), c.leading.size());
    EXPECT_EQ(std::vector<int>(got.begin(), got.begin() + qsizetype(c.leading.size())), c.leading);
    if (mixed.size() % 2) {
        EXPECT_EQ(mixed.back(), '\0') << "no sample covers the odd byte";
    }
}

// With peaks 30000 and 30000 the scale is exactly one half, so every odd sum lands on a half.
const std::vector<int> kHalvesMic =
    generate(100, [](int i) { return i == 0 ? 30000 : (i % 2 ? i : -i) - (i % 5 == 0 ? 1 : 0); });
const std::vector<int> kHalvesSystem = generate(100, [](int i) { return i == 0 ? -30000 : 0; });

INSTANTIATE_TEST_SUITE_P(
    Table, Pcm16MixDefinition,
    ::testing::Values(
        MixCase{"unitGainMicLongerWithOddByte",
                pcmOf(noise(100, 7000, 1), true),
                pcmOf(noise(67, 8000, 2)),
                {}},
        MixCase{"unitGainSystemLongerOddByteOnTheShorter",
                pcmOf(noise(33, 7000, 3), true),
                pcmOf(noise(200, 8000, 4)),
                {}},
        MixCase{"peakSumAtTheHeadroomIsUnitGain",
                pcmOf(generate(64, [](int i) { return i % 2 ? 15000 : -15000; })),
                pcmOf(generate(64, [](int i) { return i % 2 ? 15000 : 1; })),
                {-14999, 30000}},
        MixCase{"peakSumOneOverIsScaled",
                pcmOf(generate(64, [](int i) { return i % 2 ? 15000 : -15000; })),
                pcmOf(generate(64, [](int i) { return i % 2 ? 15001 : 1; })),
                {-14999, 30000}},
        MixCase{"fullScaleNegative",
                pcmOf(std::vector<int>(64, -32768)),
                pcmOf(std::vector<int>(70, -32768)),
                {-30000, -30000}},
        MixCase{"fullScaleBothWays",
                pcmOf(generate(96, [](int i) { return i % 2 ? 32767 : -32768; })),
                pcmOf(generate(96, [](int i) { return i % 3 ? 32767 : -32768; })),
                {-30000, 29999, 0}},
        MixCase{"exactHalvesRoundAwayFromZero",
                pcmOf(kHalvesMic),
                pcmOf(kHalvesSystem),
                {0, 1, -1, 2, -2, 2, -3, 4, -4, 5, -6, 6}},
        MixCase{"oneBlockLessOne", pcmOf(noise(31, 20000, 5)), pcmOf(noise(31, 20000, 6)), {}},
        MixCase{"oneBlock", pcmOf(noise(32, 20000, 7)), pcmOf(noise(32, 20000, 8)), {}},
        MixCase{"oneBlockMoreOne", pcmOf(noise(33, 20000, 9)), pcmOf(noise(65, 20000, 10)), {}},
        MixCase{"longScaledLengthsDiffer",
                pcmOf(noise(12000, 32768, 11), true),
                pcmOf(noise(11993, 30000, 12)),
                {}},
        MixCase{"longUnitGain", pcmOf(noise(12000, 7000, 13)), pcmOf(noise(12000, 8000, 14)), {}},
        MixCase{
            "quietLongSideLeftOut", pcmOf(noise(12000, 3, 15)), pcmOf(noise(100, 9000, 16)), {}}),
    [](const auto& p) { return std::string(p.param.name); });

struct AgcCase {
    const char* name;
    QByteArray pcm;
    double gainBefore;
};

void PrintTo(const AgcCase& c, std::ostream* os) {
    *os << c.name;
}

class Pcm16AgcDefinition : public ::testing::TestWithParam<AgcCase> {};

TEST_P(Pcm16AgcDefinition, AgreesToTheSampleAndOnTheGain) {
    const AgcCase& c = GetParam();
    double gain = c.gainBefore;
    double expectedGain = c.gainBefore;
    const QByteArray levelled = pcm16::applyAgc(c.pcm, gain);
    EXPECT_EQ(levelled, definition::level(c.pcm, expectedGain));
    EXPECT_EQ(gain, expectedGain);
    if (levelled.size() % 2 && levelled != c.pcm) {
        EXPECT_EQ(levelled.back(), '\0');
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Pcm16AgcDefinition,
    ::testing::Values(AgcCase{"oneBlockLessOne", pcmOf(noise(31, 3000, 21)), 1.0},
                      AgcCase{"oneBlock", pcmOf(noise(32, 3000, 22)), 1.3},
                      AgcCase{"oneBlockMoreOneWithOddByte", pcmOf(noise(33, 3000, 23), true), 2.0},
                      AgcCase{"quietAsksForMoreThanFour", pcmOf(noise(3000, 200, 24)), 3.9},
                      AgcCase{"loudClampsAtBothEnds",
                              pcmOf(generate(64, [](int i) { return i % 2 ? 32767 : -32768; })),
                              4.0},
                      AgcCase{"longChunk", pcmOf(noise(12000, 12000, 25), true), 1.1},
                      AgcCase{"silenceLeavesTheGain", pcmOf(std::vector<int>(640, 0)), 1.7}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Pcm16Levels, MeasuresAcrossBlocks) {
    struct Case {
        const char* name;
        QByteArray pcm;
        int peak;
        int mean;
        bool audible;
    };
    const std::vector<int> mean25 = std::vector<int>(3200, 25);
    std::vector<int> mean24 = mean25;
    mean24[1234] = 24;
    const std::vector<int> lowestInABlock =
        generate(64, [](int i) { return i == 40 ? -32768 : 100; });
    for (const Case& c : {
             Case{"peak259InABlock", pcmOf(generate(100, [](int i) { return i == 70 ? 259 : 0; })),
                  259, 2, false},
             Case{"peak260InABlock", pcmOf(generate(100, [](int i) { return i == 70 ? -260 : 0; })),
                  260, 2, true},
             Case{"meanExactly25", pcmOf(mean25), 25, 25, true},
             Case{"meanJustUnder25", pcmOf(mean24), 25, 24, false},
             Case{"lowestSampleInABlock", pcmOf(lowestInABlock, true), 32768, 610, true},
             // A sum of absolute values well past 32 bits.
             Case{"fullScaleMillion", pcmOf(std::vector<int>(1000000, -32768)), 32768, 32768, true},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pcm16::maxAbs(c.pcm), c.peak);
        EXPECT_EQ(pcm16::meanAbs(c.pcm), c.mean);
        EXPECT_EQ(pcm16::looksAudible(c.pcm), c.audible);
    }
}

}  // namespace
