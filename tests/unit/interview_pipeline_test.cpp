#include "app/session/interview_texts.h"
#include "app/session/pcm16_levels.h"
#include "tests/support/interview_session_rig.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <cmath>

using namespace tarvex;
using namespace tarvex::test;

namespace {

std::vector<int> samplesOf(const QByteArray& pcm) {
    std::vector<int> out;
    for (qsizetype i = 0; i + 1 < pcm.size(); i += 2)
        out.push_back(qFromLittleEndian<qint16>(pcm.constData() + i));
    return out;
}

// Rounds halves away from zero, as the mixer must.
int roundHalfAway(double v) {
    return int(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

struct PipelineRig : InterviewSessionRig {
    PipelineRig() {
        startInterview();
        EXPECT_TRUE(vm->isInterviewActive());
        EXPECT_TRUE(vm->isSystemAudioActive());
    }
    // The PCM of every audio chunk the server received, in order.
    std::vector<QByteArray> sentAudio() const {
        std::vector<QByteArray> out;
        for (const auto& f : frames("audio_chunk"))
            out.push_back(QByteArray::fromBase64(QByteArray::fromStdString(f["data"])));
        return out;
    }
    bool waitForAudio(size_t count) const { return waitForFrames("audio_chunk", count); }
    // Lets long enough pass for every queued chunk to go out alone, and runs a mixing pass.
    void flushQueues() {
        clockMs += 1000;
        vm->pumpMixAndSend("interview");
    }
};

}  // namespace

TEST(Pcm16Levels, MeasuresTable) {
    struct Case {
        QByteArray pcm;
        int peak;
        int mean;
        bool audible;
    };
    const QByteArray oddTail = pcmSamples({100, -300}) + QByteArray(1, '\x7f');
    for (const Case& c : {
             Case{QByteArray(), 0, 0, false},
             Case{QByteArray(1, '\x7f'), 0, 0, false},
             Case{pcmSamples({-32768}), 32768, 32768, true},
             Case{pcmSamples({10, -11, 12}), 12, 11, false},      // 33 / 3
             Case{pcmSamples({24, -25, 25, 25}), 25, 24, false},  // 99 / 4 rounds toward zero
             Case{pcmSamples({25, -25}), 25, 25, true},           // mean reaches 25
             Case{pcmSamples({259, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), 259, 23, false},
             Case{pcmSamples({260, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), 260, 23, true},
             Case{oddTail, 300, 200, true},
         }) {
        EXPECT_EQ(pcm16::maxAbs(c.pcm), c.peak) << c.pcm.toHex().toStdString();
        EXPECT_EQ(pcm16::meanAbs(c.pcm), c.mean) << c.pcm.toHex().toStdString();
        EXPECT_EQ(pcm16::looksAudible(c.pcm), c.audible) << c.pcm.toHex().toStdString();
    }
}

TEST(Pcm16Mix, LoudPairIsScaledByHeadroomOverThePeakSum) {
    const QByteArray mic = pcmSamples({20000, -1234, 7, 101});
    const QByteArray system = pcmSamples({15000, 333, -3, -15000});
    const auto mixed = samplesOf(pcm16::mixPreserveLevels(mic, system));
    const std::vector<int> a = samplesOf(mic), b = samplesOf(system);
    ASSERT_EQ(mixed.size(), 4u);
    for (size_t i = 0; i < mixed.size(); ++i)
        EXPECT_EQ(mixed[i], roundHalfAway((a[i] + b[i]) * 30000.0 / 35000.0)) << i;
    EXPECT_EQ(mixed[0], 30000);
    EXPECT_EQ(mixed[1], -772);  // -901 * 6/7 = -772.28…
}

TEST(Pcm16Mix, QuietEnoughPairIsAddedAtUnitGainAndTheShorterIsPadded) {
    const QByteArray mic = pcmSamples({10000, -3000, 500});
    const QByteArray system = pcmSamples({10000, 2000, 0, -10000, 300});
    EXPECT_EQ(samplesOf(pcm16::mixPreserveLevels(mic, system)),
              (std::vector<int>{20000, -1000, 500, -10000, 300}));
}

TEST(Pcm16Mix, AnInaudibleSideIsLeftOut) {
    const QByteArray loud = pcmWave(160, 5000);
    const QByteArray faint = pcmWave(320, 3);
    const QByteArray silentShort(100, '\0');
    const QByteArray silentLong(200, '\0');
    EXPECT_EQ(pcm16::mixPreserveLevels(loud, faint), loud);
    EXPECT_EQ(pcm16::mixPreserveLevels(faint, loud), loud);
    EXPECT_EQ(pcm16::mixPreserveLevels(silentShort, silentLong), silentLong);
    EXPECT_EQ(pcm16::mixPreserveLevels(silentLong, silentShort), silentLong);
    const QByteArray sameLengthMic(200, '\0');
    const QByteArray sameLengthSystem = pcmWave(100, 2);
    EXPECT_EQ(pcm16::mixPreserveLevels(sameLengthMic, sameLengthSystem), sameLengthMic);
}

TEST(Pcm16Agc, Rms3000FromUnitGainGives1Point3AndSilenceLeavesTheGain) {
    double gain = 1.0;
    const QByteArray chunk = pcmWave(1600, 3000);  // RMS exactly 3000
    const QByteArray levelled = pcm16::applyAgc(chunk, gain);
    EXPECT_DOUBLE_EQ(gain, 1.3);
    for (int s : samplesOf(levelled)) EXPECT_EQ(std::abs(s), 3900);

    const QByteArray silence(3200, '\0');
    EXPECT_EQ(pcm16::applyAgc(silence, gain), silence);
    EXPECT_DOUBLE_EQ(gain, 1.3);

    // Very quiet audio asks for more than 4.0 and gets 4.0 as its target.
    double quietGain = 1.0;
    pcm16::applyAgc(pcmWave(160, 100), quietGain);
    EXPECT_DOUBLE_EQ(quietGain, 0.85 + 0.15 * 4.0);
    // Loud audio is clamped when amplified.
    double loudGain = 3.0;
    const auto loud = samplesOf(pcm16::applyAgc(pcmWave(160, 30000), loudGain));
    EXPECT_EQ(loud.front(), 32767);
}

TEST(InterviewPipeline, ChunksWithin180MsAreMixedIntoOne) {
    PipelineRig rig;
    const QByteArray mic = pcmWave(800, 8000);
    const QByteArray system(1600, '\0');  // silent: the mix is the microphone alone
    rig.clockMs = 10000;
    rig.vm->handleMicChunk(mic, "interview");
    rig.clockMs = 10150;
    rig.vm->handleSystemAudioChunk(system);
    ASSERT_TRUE(rig.waitForAudio(1));
    rig.flushQueues();
    drainEvents();
    const auto sent = rig.sentAudio();
    ASSERT_EQ(sent.size(), 1u) << "both chunks went into the one mix";
    EXPECT_EQ(sent[0], mic);
}

TEST(InterviewPipeline, ChunksFurtherApartGoOutAloneOlderFirstOnceItWaited260Ms) {
    PipelineRig rig;
    const QByteArray mic = pcmWave(800, 8000);
    const QByteArray system = pcmWave(800, 500, 20);
    rig.clockMs = 10000;
    rig.vm->handleMicChunk(mic, "interview");
    rig.clockMs = 10200;
    rig.vm->handleSystemAudioChunk(system);
    drainEvents();
    EXPECT_TRUE(rig.sentAudio().empty()) << "the microphone chunk has waited only 200 ms";
    rig.clockMs = 10260;
    rig.vm->pumpMixAndSend("interview");
    ASSERT_TRUE(rig.waitForAudio(1));
    rig.clockMs = 10459;
    rig.vm->pumpMixAndSend("interview");
    drainEvents();
    EXPECT_EQ(rig.sentAudio().size(), 1u);
    rig.clockMs = 10460;
    rig.vm->pumpMixAndSend("interview");
    ASSERT_TRUE(rig.waitForAudio(2));
    const auto sent = rig.sentAudio();
    EXPECT_EQ(sent[0], mic);
    EXPECT_NE(sent[1], system) << "system audio is levelled before it is queued";
    EXPECT_EQ(sent[1].size(), system.size());
}

TEST(InterviewPipeline, TheCloserOfTwoSystemChunksIsMixedAndTheOtherStays) {
    PipelineRig rig;
    const QByteArray far = pcmSamples({1, 1, 1});
    const QByteArray near = pcmSamples({2, 2, 2, 2});
    rig.clockMs = 20000;
    rig.vm->handleSystemAudioChunk(far);
    rig.clockMs = 20020;
    rig.vm->handleSystemAudioChunk(near);
    rig.clockMs = 20120;  // 120 ms after the first, 100 ms after the second
    rig.vm->handleMicChunk(QByteArray(2, '\0'), "interview");
    ASSERT_TRUE(rig.waitForAudio(1));
    EXPECT_EQ(rig.sentAudio()[0].size(), near.size()) << "the longer silent side is sent";
    // The other one keeps its own arrival time: it goes out alone 260 ms after it, not earlier.
    rig.clockMs = 20259;
    rig.vm->pumpMixAndSend("interview");
    drainEvents();
    EXPECT_EQ(rig.sentAudio().size(), 1u);
    rig.clockMs = 20260;
    rig.vm->pumpMixAndSend("interview");
    ASSERT_TRUE(rig.waitForAudio(2));
    EXPECT_EQ(rig.sentAudio()[1], far) << "silence passes the level control unchanged";
}

TEST(InterviewPipeline, TheEleventhQueuedChunkPushesTheOldestOutUnmixed) {
    PipelineRig rig;
    rig.clockMs = 30000;
    for (int i = 0; i < 10; ++i) rig.vm->handleMicChunk(pcmSamples({1000 + i}), "interview");
    drainEvents();
    EXPECT_TRUE(rig.sentAudio().empty());
    rig.vm->handleMicChunk(pcmSamples({2000}), "interview");
    ASSERT_TRUE(rig.waitForAudio(1));
    drainEvents();
    ASSERT_EQ(rig.sentAudio().size(), 1u);
    EXPECT_EQ(rig.sentAudio()[0], pcmSamples({1000}));
    // Ten stay queued, and go out in their order once they have waited.
    rig.flushQueues();
    ASSERT_TRUE(rig.waitForAudio(11));
    const auto sent = rig.sentAudio();
    for (int i = 1; i < 10; ++i) EXPECT_EQ(sent[size_t(i)], pcmSamples({1000 + i})) << i;
    EXPECT_EQ(sent[10], pcmSamples({2000}));
}

TEST(InterviewPipeline, SilentSystemAudioIsQueuedUnchangedAndKeepsTheGain) {
    PipelineRig rig;
    const QByteArray silence(640, '\0');
    rig.vm->handleSystemAudioChunk(silence);
    // RMS 3000 from the untouched gain of 1.0 makes it 1.3.
    rig.vm->handleSystemAudioChunk(pcmWave(1600, 3000));
    rig.flushQueues();
    ASSERT_TRUE(rig.waitForAudio(2));
    const auto sent = rig.sentAudio();
    EXPECT_EQ(sent[0], silence);
    for (int s : samplesOf(sent[1])) ASSERT_EQ(std::abs(s), 3900);
}

TEST(InterviewPipeline, TwentySecondsWithoutALinkDeliverTheNewest16Point4SecondsOldestFirst) {
    InterviewSessionRig rig;
    rig.vm->setSystemAudioEnabled(false);
    rig.startInterview();
    ASSERT_TRUE(rig.vm->isInterviewActive());
    rig.peer.last()->socket->close();
    ASSERT_TRUE(runUntil([&] { return !rig.ws->isConnected(); }));
    EXPECT_EQ(rig.vm->statusMessage(), interview_texts::kReconnecting);

    constexpr int kChunk = 3200;  // 0.1 s
    for (int i = 0; i < 200; ++i) {
        QByteArray chunk(kChunk, '\0');
        qToLittleEndian<qint16>(qint16(i), chunk.data());
        rig.vm->handleMicChunk(chunk, "interview");
    }

    ASSERT_TRUE(rig.reconnectTimer->fire());
    ASSERT_TRUE(runUntil([&] { return rig.peer.connections.size() == 2; }));
    ASSERT_TRUE(rig.waitForFrames("audio_chunk", 163));
    const auto frames = rig.frames();
    EXPECT_EQ(frames[0]["type"], "stt_config") << "settings go out before the buffered audio";
    const auto audio = rig.frames("audio_chunk");
    ASSERT_EQ(audio.size(), 163u);
    for (size_t k = 0; k < audio.size(); ++k) {
        const QByteArray pcm = QByteArray::fromBase64(QByteArray::fromStdString(audio[k]["data"]));
        ASSERT_EQ(qFromLittleEndian<qint16>(pcm.constData()), qint16(37 + k)) << k;
    }
    EXPECT_EQ(rig.vm->statusMessage(), interview_texts::kListeningMic);
}

TEST(InterviewPipeline, DictationChunksGoStraightOutAndAreNeverQueued) {
    InterviewSessionRig rig;
    await(rig.vm->setAppMode(AppMode::whisper));
    await(rig.vm->togglePrimaryAction());
    ASSERT_TRUE(rig.vm->isWhisperDictationActive());
    ASSERT_TRUE(runUntil([&] { return rig.peer.last() != nullptr; }));
    const QByteArray chunk = pcmWave(400, 2000);
    rig.vm->handleMicChunk(chunk, "dictation");
    rig.vm->handleSystemAudioChunk(chunk);  // no interview: dropped
    ASSERT_TRUE(rig.waitForFrames("audio_chunk", 1));
    rig.clockMs += 1000;
    rig.vm->pumpMixAndSend("dictation");
    drainEvents();
    ASSERT_EQ(rig.frames("audio_chunk").size(), 1u) << "nothing was queued";
    const auto f = rig.frames("audio_chunk")[0];
    EXPECT_EQ(f["stt_mode"], "dictation");
    EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(f["data"])), chunk);
}

TEST(InterviewPipeline, ChunksWhileNothingRunsAreDropped) {
    InterviewSessionRig rig;
    // Even with the link up, nothing goes out while no interview or dictation runs.
    await(rig.ws->connect());
    ASSERT_TRUE(runUntil([&] { return rig.peer.last() != nullptr; }));
    rig.vm->handleMicChunk(pcmWave(100, 5000), "interview");
    rig.vm->handleSystemAudioChunk(pcmWave(100, 5000));
    rig.vm->sendPcmChunk(pcmWave(100, 5000), "interview");
    rig.clockMs += 1000;
    rig.vm->pumpMixAndSend("interview");
    // A frame sent now arrives after anything the calls above sent.
    rig.ws->flushTranscript("interview");
    ASSERT_TRUE(rig.waitForFrames("flush_transcript", 1));
    EXPECT_TRUE(rig.frames("audio_chunk").empty());
}
