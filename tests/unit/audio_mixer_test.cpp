#include "app/session/audio_mixer.h"
#include "app/session/pcm16_levels.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <cstdlib>
#include <string>
#include <vector>

using namespace tarvex;

namespace {

// `samples` samples of a square wave; a distinct amplitude tells chunks apart.
QByteArray tone(int amplitude, int samples = 160, int period = 40) {
    QByteArray out(samples * 2, '\0');
    for (int i = 0; i < samples; ++i)
        qToLittleEndian<qint16>(qint16((i / (period / 2)) % 2 ? -amplitude : amplitude),
                                out.data() + 2 * i);
    return out;
}

std::vector<int> samplesOf(const QByteArray& pcm) {
    std::vector<int> out;
    for (qsizetype i = 0; i + 1 < pcm.size(); i += 2)
        out.push_back(qFromLittleEndian<qint16>(pcm.constData() + i));
    return out;
}

// A chunk whose first sample is its number.
QByteArray numbered(int n, qsizetype bytes) {
    QByteArray chunk(bytes, '\0');
    qToLittleEndian<qint16>(qint16(n), chunk.data());
    return chunk;
}

int numberOf(const QByteArray& chunk) {
    return qFromLittleEndian<qint16>(chunk.constData());
}

// A mixer on a clock the test sets; it starts at a time other than zero, as a real one does.
struct MixerRig {
    qint64 clockMs = 70000;
    AudioMixer mixer{[this] { return clockMs; }};

    void micAt(qint64 ms, const QByteArray& pcm) {
        clockMs = 70000 + ms;
        mixer.queueMic(pcm);
    }
    void systemAt(qint64 ms, const QByteArray& pcm) {
        clockMs = 70000 + ms;
        mixer.queueSystem(pcm, false);
    }
    std::vector<QByteArray> pumpAt(qint64 ms) {
        clockMs = 70000 + ms;
        return mixer.pump();
    }
};

const QByteArray kMic = tone(1000);
const QByteArray kSystem = tone(2000);
const QByteArray kOtherSystem = tone(3000);

}  // namespace

struct PairingCase {
    const char* name;
    qint64 micAt;
    qint64 systemAt;
    bool paired;
};

class AudioMixerPairing : public ::testing::TestWithParam<PairingCase> {};

TEST_P(AudioMixerPairing, ChunksUpTo180MsApartAreMixedIntoOne) {
    const PairingCase& c = GetParam();
    MixerRig rig;
    if (c.systemAt <= c.micAt) {
        rig.systemAt(c.systemAt, kSystem);
        rig.micAt(c.micAt, kMic);
    } else {
        rig.micAt(c.micAt, kMic);
        rig.systemAt(c.systemAt, kSystem);
    }
    const qint64 later = std::max(c.micAt, c.systemAt);
    const auto out = rig.pumpAt(later);
    if (c.paired) {
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0], pcm16::mixPreserveLevels(kMic, kSystem));
        EXPECT_EQ(samplesOf(out[0]).front(), 3000) << "both are audible: added at unit gain";
        EXPECT_TRUE(rig.pumpAt(later + 1000).empty()) << "nothing is left";
    } else {
        EXPECT_TRUE(out.empty()) << "neither has waited 260 ms yet";
        const auto alone = rig.pumpAt(later + 1000);
        ASSERT_EQ(alone.size(), 2u);
        EXPECT_EQ(alone[0], c.micAt < c.systemAt ? kMic : kSystem) << "the older goes first";
        EXPECT_EQ(alone[1], c.micAt < c.systemAt ? kSystem : kMic);
    }
}

INSTANTIATE_TEST_SUITE_P(Distances, AudioMixerPairing,
                         ::testing::Values(PairingCase{"same_time", 0, 0, true},
                                           PairingCase{"system_180_before", 180, 0, true},
                                           PairingCase{"system_180_after", 0, 180, true},
                                           PairingCase{"system_181_before", 181, 0, false},
                                           PairingCase{"system_181_after", 0, 181, false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(AudioMixer, TheNearestSystemChunkIsThePartnerAndTheOtherWaitsOnItsOwnTime) {
    MixerRig rig;
    rig.systemAt(0, kOtherSystem);
    rig.systemAt(20, kSystem);
    rig.micAt(120, kMic);  // 120 ms from the first, 100 ms from the second
    auto out = rig.pumpAt(120);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], pcm16::mixPreserveLevels(kMic, kSystem));
    EXPECT_TRUE(rig.pumpAt(259).empty());
    out = rig.pumpAt(260);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], kOtherSystem);
}

TEST(AudioMixer, OnEqualDistancesTheOlderSystemChunkIsThePartner) {
    MixerRig rig;
    rig.systemAt(0, kOtherSystem);
    rig.micAt(100, kMic);
    rig.systemAt(200, kSystem);
    auto out = rig.pumpAt(200);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], pcm16::mixPreserveLevels(kMic, kOtherSystem));
    EXPECT_TRUE(rig.pumpAt(459).empty());
    out = rig.pumpAt(460);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], kSystem);
}

TEST(AudioMixer, ALoneChunkGoesOutAloneOnceItHasWaited260Ms) {
    for (const bool fromMic : {true, false}) {
        SCOPED_TRACE(fromMic ? "microphone" : "system audio");
        MixerRig rig;
        if (fromMic)
            rig.micAt(0, kMic);
        else
            rig.systemAt(0, kSystem);
        EXPECT_TRUE(rig.pumpAt(0).empty());
        EXPECT_TRUE(rig.pumpAt(259).empty());
        const auto out = rig.pumpAt(260);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0], fromMic ? kMic : kSystem) << "sent as it came, unmixed";
    }
}

TEST(AudioMixer, AnUnpairedOlderChunkWaitsItsFull260MsEvenWithAPartnerCandidateQueued) {
    MixerRig rig;
    rig.micAt(0, kMic);
    rig.systemAt(200, kSystem);
    EXPECT_TRUE(rig.pumpAt(259).empty());
    auto out = rig.pumpAt(260);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], kMic);
    EXPECT_TRUE(rig.pumpAt(459).empty()) << "the system chunk counts from its own arrival";
    out = rig.pumpAt(460);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], kSystem);
}

TEST(AudioMixer, AnEleventhQueuedChunkPushesTheOldestOutUnmixedAtOnce) {
    for (const bool fromMic : {true, false}) {
        SCOPED_TRACE(fromMic ? "microphone" : "system audio");
        MixerRig rig;
        for (int i = 0; i < 10; ++i) {
            if (fromMic)
                rig.micAt(0, numbered(1000 + i, 4));
            else
                rig.systemAt(0, numbered(1000 + i, 4));
        }
        EXPECT_TRUE(rig.pumpAt(0).empty()) << "ten may wait";
        if (fromMic)
            rig.micAt(0, numbered(2000, 4));
        else
            rig.systemAt(0, numbered(2000, 4));
        auto out = rig.pumpAt(0);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(numberOf(out[0]), 1000);
        out = rig.pumpAt(260);
        ASSERT_EQ(out.size(), 10u);
        for (int i = 0; i < 9; ++i) EXPECT_EQ(numberOf(out[size_t(i)]), 1001 + i);
        EXPECT_EQ(numberOf(out[9]), 2000);
    }
}

TEST(AudioMixer, OverfullQueuesSendTheirMicrophoneExcessBeforeTheSystemExcess) {
    MixerRig rig;
    // 800 ms apart, so nothing pairs.
    for (int i = 0; i < 11; ++i) rig.micAt(0, numbered(100 + i, 4));
    for (int i = 0; i < 12; ++i) rig.systemAt(800, numbered(200 + i, 4));
    const auto out = rig.pumpAt(800);
    std::vector<int> numbers;
    for (const QByteArray& chunk : out) numbers.push_back(numberOf(chunk));
    // The excess first; then the microphone chunks, which have waited 800 ms, go out alone.
    std::vector<int> expected = {100, 200, 201};
    for (int i = 1; i < 11; ++i) expected.push_back(100 + i);
    EXPECT_EQ(numbers, expected);
}

TEST(AudioMixer, ClearingEmptiesTheQueuesItNames) {
    MixerRig rig;
    rig.micAt(0, kMic);
    rig.systemAt(0, kSystem);
    rig.mixer.clearSystemQueue();
    auto out = rig.pumpAt(1000);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], kMic);
    rig.micAt(1000, kMic);
    rig.systemAt(1000, kSystem);
    rig.mixer.clearQueues();
    EXPECT_TRUE(rig.pumpAt(5000).empty());
}

TEST(AudioMixer, TakingTheMicrophoneQueueHandsItOverUnmixedInOrderAndLeavesTheSystemQueue) {
    MixerRig rig;
    // Close enough in time to be paired by a pump: taking them must not mix them.
    rig.systemAt(0, numbered(90, 320));
    for (int i = 1; i <= 3; ++i) rig.micAt(50 * i, numbered(i, 320));

    const std::vector<QByteArray> taken = rig.mixer.takeMicQueue();
    std::vector<int> numbers;
    for (const QByteArray& chunk : taken) numbers.push_back(numberOf(chunk));
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3}));
    for (const QByteArray& chunk : taken) EXPECT_EQ(chunk, numbered(numberOf(chunk), 320));
    EXPECT_TRUE(rig.mixer.micQueue().empty());
    EXPECT_TRUE(rig.mixer.takeMicQueue().empty());
    const auto rest = rig.pumpAt(1000);
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(numberOf(rest[0]), 90);
}

TEST(AudioMixerAgc, LevelledSystemChunksCarryTheSmoothedGainFromOneToTheNext) {
    MixerRig rig;
    const QByteArray chunk = tone(3000, 1600);  // RMS exactly 3000
    rig.mixer.queueSystem(chunk, true);
    EXPECT_DOUBLE_EQ(rig.mixer.systemAgcGain(), 1.3);
    for (int s : samplesOf(rig.mixer.systemQueue().back().bytes)) ASSERT_EQ(std::abs(s), 3900);

    rig.mixer.queueSystem(chunk, true);
    EXPECT_DOUBLE_EQ(rig.mixer.systemAgcGain(), 1.3 * 0.85 + 3.0 * 0.15);
    for (int s : samplesOf(rig.mixer.systemQueue().back().bytes)) ASSERT_EQ(std::abs(s), 4665);

    // The queue empties; the gain stays for the next interview.
    rig.mixer.clearQueues();
    EXPECT_DOUBLE_EQ(rig.mixer.systemAgcGain(), 1.555);
}

TEST(AudioMixerAgc, SilenceAndUnlevelledChunksPassUnchangedAndLeaveTheGain) {
    MixerRig rig;
    const QByteArray silence(640, '\0');
    rig.mixer.queueSystem(silence, true);
    EXPECT_EQ(rig.mixer.systemQueue().back().bytes, silence);
    EXPECT_DOUBLE_EQ(rig.mixer.systemAgcGain(), 1.0);

    const QByteArray loud = tone(3000, 1600);
    rig.mixer.queueSystem(loud, false);
    EXPECT_EQ(rig.mixer.systemQueue().back().bytes, loud);
    EXPECT_DOUBLE_EQ(rig.mixer.systemAgcGain(), 1.0);

    const auto out = rig.pumpAt(260);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], silence);
    EXPECT_EQ(out[1], loud);
}

TEST(AudioMixerPending, FortySecondsKeepTheNewest16Point4SecondsInOrder) {
    MixerRig rig;
    constexpr qsizetype kChunk = 3200;  // 0.1 s
    for (int i = 0; i < 400; ++i) {
        rig.mixer.bufferPending(numbered(i, kChunk));
        // Dropped entries are erased in batches, not one by one, and never pile up.
        ASSERT_LE(rig.mixer.pendingSlots(), 2 * 164 + 1) << i;
    }
    // 163 chunks are 521600 bytes; a 164th would pass 524288.
    EXPECT_EQ(rig.mixer.pendingBytes(), 163 * kChunk);
    const auto kept = rig.mixer.takePending();
    ASSERT_EQ(kept.size(), 163u);
    for (size_t k = 0; k < kept.size(); ++k) ASSERT_EQ(numberOf(kept[k]), int(237 + k)) << k;

    EXPECT_EQ(rig.mixer.pendingBytes(), 0);
    EXPECT_TRUE(rig.mixer.takePending().empty());
    rig.mixer.bufferPending(numbered(7, kChunk));
    const auto next = rig.mixer.takePending();
    ASSERT_EQ(next.size(), 1u) << "the buffer starts over after a drain";
    EXPECT_EQ(numberOf(next[0]), 7);
}

struct CapCase {
    const char* name;
    std::vector<qsizetype> sizes;  // buffered in this order, numbered from 0
    std::vector<int> kept;
};

class AudioMixerPendingCap : public ::testing::TestWithParam<CapCase> {};

TEST_P(AudioMixerPendingCap, DropsTheOldestFirst) {
    MixerRig rig;
    for (size_t i = 0; i < GetParam().sizes.size(); ++i)
        rig.mixer.bufferPending(numbered(int(i), GetParam().sizes[i]));
    qint64 keptBytes = 0;
    for (int n : GetParam().kept) keptBytes += GetParam().sizes[size_t(n)];
    EXPECT_EQ(rig.mixer.pendingBytes(), keptBytes);
    std::vector<int> numbers;
    for (const QByteArray& chunk : rig.mixer.takePending()) numbers.push_back(numberOf(chunk));
    EXPECT_EQ(numbers, GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, AudioMixerPendingCap,
    ::testing::Values(CapCase{"exactly_the_cap", {262144, 262144}, {0, 1}},
                      CapCase{"one_byte_over", {262144, 262144, 2}, {1, 2}},
                      CapCase{"one_large_drops_several", {1000, 1000, 1000, 523000}, {2, 3}},
                      CapCase{"oversized_is_kept_alone", {1000, 600000}, {1}},
                      CapCase{"oversized_goes_for_the_next", {600000, 1000}, {1}}),
    [](const auto& p) { return std::string(p.param.name); });
