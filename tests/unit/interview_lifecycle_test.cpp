#include "app/platform/microphone/microphone_recorder.h"
#include "app/session/interview_texts.h"
#include "app/support/callback_awaiter.h"
#include "app/support/state_error.h"
#include "tests/support/interview_session_rig.h"

#include <gtest/gtest.h>

using namespace tarvex;
using namespace tarvex::test;
namespace texts = tarvex::interview_texts;

TEST(InterviewLifecycle, SignedOutStartShowsTheSignInLineAndConnectsNowhere) {
    InterviewSessionRig rig(false);
    await(rig.vm->togglePrimaryAction());
    EXPECT_EQ(rig.vm->errorMessage(), texts::kSignInRequired);
    EXPECT_EQ(rig.vm->statusMessage(), texts::kReady);
    EXPECT_FALSE(rig.vm->isInterviewActive());
    drainEvents();
    EXPECT_TRUE(rig.peer.connections.empty());
    EXPECT_TRUE(rig.recorder->starts.empty());
}

TEST(InterviewLifecycle, AnInterviewStartsBothSourcesAndSendsItsSettings) {
    InterviewSessionRig rig;
    rig.startInterview();
    EXPECT_TRUE(rig.vm->isInterviewActive());
    EXPECT_TRUE(rig.vm->isSystemAudioActive());
    EXPECT_EQ(rig.vm->statusMessage(), texts::kListeningBoth);
    EXPECT_FALSE(rig.vm->errorMessage());
    EXPECT_EQ(rig.recorder->starts.size(), 1u);
    EXPECT_TRUE(rig.host.calls.contains("start"));
    ASSERT_TRUE(rig.waitForFrames("stt_config", 1));
    EXPECT_EQ(rig.frames("stt_config")[0]["stt_mode"], "interview");
}

TEST(InterviewLifecycle, AConnectionFailureEndsTheStartWithItsMessage) {
    InterviewSessionRig rig;
    rig.env.set("TARVEX_WS_URL", "ws://[::1");
    await(rig.vm->togglePrimaryAction());
    EXPECT_FALSE(rig.vm->isInterviewActive());
    EXPECT_EQ(rig.vm->statusMessage(), texts::kError);
    ASSERT_TRUE(rig.vm->errorMessage());
    EXPECT_TRUE(rig.vm->errorMessage()->startsWith(texts::kConnectFailedPrefix))
        << rig.vm->errorMessage()->toStdString();
    EXPECT_GT(rig.vm->errorMessage()->size(), texts::kConnectFailedPrefix.size());
    EXPECT_TRUE(rig.recorder->starts.empty());
}

TEST(InterviewLifecycle, AMicrophoneFailureClosesTheLinkAndSaysWhy) {
    InterviewSessionRig rig;
    rig.recorder->startError = std::make_exception_ptr(std::runtime_error("device busy"));
    await(rig.vm->togglePrimaryAction());
    EXPECT_FALSE(rig.vm->isInterviewActive());
    EXPECT_EQ(rig.vm->statusMessage(), texts::kError);
    EXPECT_EQ(rig.vm->errorMessage(), texts::kMicFailedPrefix + "device busy");
    EXPECT_FALSE(rig.ws->wantConnected());
    EXPECT_FALSE(rig.ws->isConnected());
    EXPECT_FALSE(rig.host.calls.contains("start")) << "system audio starts after the microphone";
}

TEST(InterviewLifecycle, ASystemAudioFailureLeavesTheInterviewOnTheMicrophone) {
    InterviewSessionRig rig;
    rig.host.startSucceeds = false;
    rig.startInterview();
    EXPECT_TRUE(rig.vm->isInterviewActive());
    EXPECT_FALSE(rig.vm->isSystemAudioActive());
    EXPECT_EQ(rig.vm->statusMessage(), texts::kListeningMic);
    EXPECT_EQ(rig.vm->errorMessage(), texts::kSystemAudioUnavailable);
    // Without system audio the microphone is never queued: it goes out at once, with the clock
    // standing still.
    rig.vm->handleMicChunk(pcmWave(160, 3000), "interview");
    EXPECT_TRUE(rig.waitForFrames("audio_chunk", 1));
}

TEST(InterviewLifecycle, StopClearsTheSessionAndKeepsErrorModelAndAttachments) {
    InterviewSessionRig rig;
    rig.startInterview();
    rig.vm->onTranscript(QStringLiteral("Why this company?"));
    rig.vm->setAdditionalQuestionText(QStringLiteral("and the team?"));
    rig.vm->requestAnswerFromGetAnswerButton();
    ASSERT_TRUE(rig.waitForFrames("get_answer", 1));
    rig.vm->onError(QStringLiteral("model overloaded"), std::nullopt);
    const QString model = rig.vm->lastAnswerModelUsed();
    // Queued: it waits for a system-audio partner.
    rig.vm->handleMicChunk(pcmWave(160, 3000), "interview");

    await(rig.vm->stopAll());
    EXPECT_FALSE(rig.vm->isInterviewActive());
    EXPECT_FALSE(rig.vm->isSystemAudioActive());
    EXPECT_FALSE(rig.vm->isAnswerLoading());
    EXPECT_EQ(rig.vm->statusMessage(), texts::kStopped);
    EXPECT_TRUE(rig.vm->transcriptHistory().empty());
    EXPECT_TRUE(rig.vm->currentQuestion().isEmpty());
    EXPECT_TRUE(rig.vm->additionalQuestionText().isEmpty());
    EXPECT_TRUE(rig.frames("audio_chunk").empty()) << "the queued chunk is dropped, not sent";
    EXPECT_EQ(rig.vm->errorMessage(), QStringLiteral("model overloaded"));
    EXPECT_EQ(rig.vm->lastAnswerModelUsed(), model);
    EXPECT_FALSE(rig.ws->wantConnected());
    EXPECT_FALSE(rig.mic->isRunning());
    EXPECT_TRUE(rig.host.calls.contains("stop"));
    const auto flushes = rig.frames("flush_transcript");
    ASSERT_EQ(flushes.size(), 1u);
    EXPECT_EQ(flushes[0]["stt_mode"], "interview");
}

namespace {

struct DictationPasteCase {
    const char* name;
    bool pasteSucceeds;
    const QString& status;
};

}  // namespace

class DictationEnd : public ::testing::TestWithParam<DictationPasteCase> {};

TEST_P(DictationEnd, ThePhrasesArePastedOrLeftOnTheClipboard) {
    InterviewSessionRig rig;
    rig.host.pasteSucceeds = GetParam().pasteSucceeds;
    await(rig.vm->setAppMode(AppMode::whisper));
    await(rig.vm->togglePrimaryAction());
    ASSERT_TRUE(rig.vm->isWhisperDictationActive());
    EXPECT_EQ(rig.vm->statusMessage(), texts::kDictationStarted);
    ASSERT_TRUE(runUntil([&] { return rig.peer.last() != nullptr; }));
    rig.sendFromServer({{"type", "transcript"}, {"text", "first line"}});
    rig.sendFromServer({{"type", "transcript"}, {"text", " second line "}});
    ASSERT_TRUE(runUntil([&] { return rig.vm->lastDictationText() == " second line "; }));
    EXPECT_TRUE(rig.vm->transcriptHistory().empty()) << "dictation never fills the transcript";

    await(rig.vm->togglePrimaryAction());
    EXPECT_FALSE(rig.vm->isWhisperDictationActive());
    const QString expected = QStringLiteral("first line\n second line");
    EXPECT_EQ(rig.host.pasted, QStringList{expected});
    if (GetParam().pasteSucceeds)
        EXPECT_TRUE(rig.clipboard.isEmpty());
    else
        EXPECT_EQ(rig.clipboard, QStringList{expected});
    EXPECT_EQ(rig.vm->statusMessage(), GetParam().status);
    EXPECT_EQ(rig.frames("flush_transcript").at(0)["stt_mode"], "dictation");
    EXPECT_FALSE(rig.ws->wantConnected());
}

INSTANTIATE_TEST_SUITE_P(Paste, DictationEnd,
                         ::testing::Values(DictationPasteCase{"pasted", true, texts::kTextPasted},
                                           DictationPasteCase{"clipboard", false,
                                                              texts::kTextCopied}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(InterviewLifecycle, WithoutAPasteFunctionTheDictationIsLeftOnTheClipboard) {
    InterviewSessionRig rig(true, [](InterviewServices& s) { s.pasteText = nullptr; });
    await(rig.vm->setAppMode(AppMode::whisper));
    await(rig.vm->togglePrimaryAction());
    ASSERT_TRUE(runUntil([&] { return rig.peer.last() != nullptr; }));
    rig.sendFromServer({{"type", "transcript"}, {"text", "kept"}});
    ASSERT_TRUE(runUntil([&] { return rig.vm->lastDictationText() == "kept"; }));
    await(rig.vm->togglePrimaryAction());
    EXPECT_TRUE(rig.host.pasted.isEmpty());
    EXPECT_EQ(rig.clipboard, QStringList{QStringLiteral("kept")});
    EXPECT_EQ(rig.vm->statusMessage(), texts::kTextCopied);
}

namespace {

// A paste that finishes only when the test says so.
QCoro::Task<bool> heldPaste(std::function<void(bool)>* finish) {
    std::function<void(std::function<void(bool)>)> start =
        [finish](std::function<void(bool)> report) { *finish = std::move(report); };
    auto waiting = awaitCallback<bool>(std::move(start));
    co_return co_await std::move(waiting);
}

}  // namespace

// The main window can close while the dictation's text is still being pasted; the end of the
// stop must then touch nothing of the closed session (the sanitizer run sees it if it does).
TEST(InterviewLifecycle, ASessionClosedWhileItsDictationIsPastedIsLeftAlone) {
    std::function<void(bool)> finishPaste;
    InterviewSessionRig rig(true, [&finishPaste](InterviewServices& s) {
        s.pasteText = [&finishPaste](QString) { return heldPaste(&finishPaste); };
    });
    await(rig.vm->setAppMode(AppMode::whisper));
    await(rig.vm->togglePrimaryAction());
    ASSERT_TRUE(runUntil([&] { return rig.peer.last() != nullptr; }));
    rig.sendFromServer({{"type", "transcript"}, {"text", "unfinished"}});
    ASSERT_TRUE(runUntil([&] { return rig.vm->lastDictationText() == "unfinished"; }));

    QCoro::Task<> stopping = rig.vm->togglePrimaryAction();
    ASSERT_TRUE(runUntil([&] { return bool(finishPaste); })) << "the paste never started";
    rig.vm.reset();
    finishPaste(false);
    ASSERT_TRUE(runUntil([&] { return stopping.isReady(); }));
    EXPECT_TRUE(rig.clipboard.isEmpty()) << "a closed session copies nothing";
}

// The words spoken just before the stop come back after the final flush; they belong to the
// dictation, so the link stays open a moment for them.

TEST(InterviewLifecycle, TheFlushedLastPhraseOfADictationIsPastedToo) {
    InterviewSessionRig rig(
        true, [](InterviewServices& s) { s.dictationTailGrace = std::chrono::milliseconds(5000); });
    rig.peer.onFrame = [&rig](ScriptedPeer::Connection& c, const QString& frame) {
        if (frame.contains("flush_transcript"))
            c.socket->sendTextMessage(R"({"type":"transcript","text":"and the last words"})");
    };
    await(rig.vm->setAppMode(AppMode::whisper));
    await(rig.vm->togglePrimaryAction());
    ASSERT_TRUE(runUntil([&] { return rig.peer.last() != nullptr; }));
    rig.sendFromServer({{"type", "transcript"}, {"text", "hello"}});
    ASSERT_TRUE(runUntil([&] { return rig.vm->lastDictationText() == "hello"; }));
    await(rig.vm->togglePrimaryAction());
    EXPECT_EQ(rig.host.pasted, QStringList{QStringLiteral("hello\nand the last words")});
    EXPECT_TRUE(rig.vm->transcriptHistory().empty());
}

TEST(InterviewLifecycle, SwitchingTheModeStopsARunningInterviewFirst) {
    InterviewSessionRig rig;
    rig.startInterview();
    rig.vm->onTranscript(QStringLiteral("Tell me about yourself?"));
    await(rig.vm->setAppMode(AppMode::whisper));
    EXPECT_FALSE(rig.vm->isInterviewActive());
    EXPECT_EQ(rig.vm->appMode(), AppMode::whisper);
    EXPECT_EQ(rig.vm->statusMessage(), texts::kStopped);
    EXPECT_TRUE(rig.vm->transcriptHistory().empty());
    const int before = rig.notifications;
    await(rig.vm->setAppMode(AppMode::whisper));
    EXPECT_EQ(rig.notifications, before) << "the same mode changes nothing";
}

TEST(InterviewLifecycle, SystemAudioOffAndOnDuringAnInterviewRestartsIt) {
    InterviewSessionRig rig;
    rig.startInterview();
    rig.vm->handleSystemAudioChunk(QByteArray(64, '\0'));
    rig.vm->setSystemAudioEnabled(false);
    ASSERT_TRUE(runUntil([&] { return !rig.vm->isSystemAudioActive(); }));
    EXPECT_EQ(rig.vm->statusMessage(), texts::kListeningMic);
    EXPECT_EQ(rig.host.calls.count("stop"), 1);

    rig.vm->setSystemAudioEnabled(true);
    ASSERT_TRUE(runUntil([&] { return rig.vm->isSystemAudioActive(); }));
    EXPECT_EQ(rig.vm->statusMessage(), texts::kListeningBoth);
    EXPECT_EQ(rig.host.calls.count("start"), 2);
    EXPECT_TRUE(rig.vm->isInterviewActive());
    // The chunk queued before the switch was dropped with the queue: long overdue, it still
    // does not go out.
    rig.clockMs += 1000;
    rig.vm->pumpMixAndSend("interview");
    rig.ws->flushTranscript("interview");  // arrives after anything sent before it
    ASSERT_TRUE(rig.waitForFrames("flush_transcript", 1));
    EXPECT_TRUE(rig.frames("audio_chunk").empty());
}

TEST(InterviewLifecycle, ASecondPrimaryActionWhileStartingStartsNothingMore) {
    InterviewSessionRig rig;
    rig.recorder->holdStart = true;
    auto first = rig.vm->togglePrimaryAction();
    ASSERT_TRUE(runUntil([&] { return !rig.recorder->starts.empty(); }));
    await(rig.vm->togglePrimaryAction());  // ignored while the first one waits
    await(rig.vm->togglePrimaryAction());
    rig.recorder->releaseStart();
    await(std::move(first));
    EXPECT_TRUE(rig.vm->isInterviewActive());
    EXPECT_EQ(rig.recorder->starts.size(), 1u);
    EXPECT_EQ(rig.host.calls.count("start"), 1);
    EXPECT_EQ(rig.peer.connections.size(), 1u);
}

TEST(InterviewLifecycle, AStopWhileTheMicrophoneIsStartingWins) {
    InterviewSessionRig rig;
    rig.recorder->holdStart = true;
    auto start = rig.vm->togglePrimaryAction();
    ASSERT_TRUE(runUntil([&] { return !rig.recorder->starts.empty(); }));
    await(rig.vm->stopAll());
    rig.recorder->releaseStart();
    await(std::move(start));
    drainEvents();
    EXPECT_FALSE(rig.vm->isInterviewActive());
    EXPECT_FALSE(rig.vm->isSystemAudioActive());
    EXPECT_FALSE(rig.host.calls.contains("start"));
    EXPECT_EQ(rig.vm->statusMessage(), texts::kStopped);
}

TEST(InterviewLifecycle, TuningForDictationDuringAnInterviewIsStoredSentAndLeavesSystemAudio) {
    InterviewSessionRig rig;
    rig.startInterview();
    ASSERT_TRUE(rig.waitForFrames("stt_config", 1));
    const size_t configsBefore = rig.frames("stt_config").size();
    const VoiceSettingsSnapshot tuned =
        VoiceSettingsSnapshot::preset(VoicePreset::fast, VoiceSettingsSnapshot::kDictationMode);
    await(rig.vm->applyVoiceSettings(tuned));
    EXPECT_EQ(rig.vm->dictationVoiceSettings(), tuned);
    EXPECT_EQ(rig.voiceStore->readSnapshot(VoiceSettingsSnapshot::kDictationMode), tuned);
    EXPECT_EQ(rig.voiceStore->readLastApplied(VoiceSettingsSnapshot::kDictationMode), tuned);
    ASSERT_TRUE(rig.waitForFrames("stt_config", configsBefore + 1));
    EXPECT_EQ(rig.frames("stt_config").back()["stt_mode"], "dictation");
    EXPECT_EQ(rig.host.calls.count("start"), 1);
    EXPECT_EQ(rig.host.calls.count("stop"), 0);
}

TEST(InterviewLifecycle, InterviewTuningRestartsRunningSystemAudioWithTheNewChunkLength) {
    InterviewSessionRig rig;
    rig.startInterview();
    const VoiceSettingsSnapshot tuned =
        rig.vm->interviewVoiceSettings().copyWith({.chunkDurationSeconds = 1.5});
    await(rig.vm->applyVoiceSettings(tuned));
    EXPECT_EQ(rig.host.calls.count("stop"), 1);
    EXPECT_EQ(rig.host.calls.count("start"), 2);
    EXPECT_TRUE(rig.vm->isSystemAudioActive());
    EXPECT_EQ(rig.vm->interviewVoiceSettings().chunkDurationSeconds(), 1.5);
}

namespace {

struct LinkReturnCase {
    const char* name;
    AppMode mode;
    bool systemAudio;
    const QString& listening;
};

}  // namespace

class LinkReturn : public ::testing::TestWithParam<LinkReturnCase> {};

TEST_P(LinkReturn, RestoresTheListeningLineOfTheRunningActivity) {
    const LinkReturnCase& c = GetParam();
    InterviewSessionRig rig;
    await(rig.vm->setAppMode(c.mode));
    rig.vm->setSystemAudioEnabled(c.systemAudio);
    rig.startInterview();
    ASSERT_EQ(rig.vm->statusMessage(), c.listening);
    rig.peer.last()->socket->close();
    ASSERT_TRUE(runUntil([&] { return rig.vm->statusMessage() == texts::kReconnecting; }));
    const size_t connections = rig.peer.connections.size();
    ASSERT_TRUE(rig.reconnectTimer->fire());
    ASSERT_TRUE(runUntil([&] { return rig.ws->isConnected(); }));
    drainEvents();
    EXPECT_GT(rig.peer.connections.size(), connections);
    EXPECT_EQ(rig.vm->statusMessage(), c.listening);
    EXPECT_EQ(rig.vm->isSystemAudioActive(), c.mode == AppMode::interview && c.systemAudio);
}

INSTANTIATE_TEST_SUITE_P(Activities, LinkReturn,
                         ::testing::Values(LinkReturnCase{"interviewWithBoth", AppMode::interview,
                                                          true, texts::kListeningBoth},
                                           LinkReturnCase{"interviewMicOnly", AppMode::interview,
                                                          false, texts::kListeningMic},
                                           LinkReturnCase{"dictation", AppMode::whisper, true,
                                                          texts::kDictationStarted}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- A capture that dies while it runs ----

namespace {

struct DyingMicCase {
    const char* name;
    AppMode mode;
    const char* closeReason;
};

}  // namespace

class MicrophoneDyingMidActivity : public ::testing::TestWithParam<DyingMicCase> {};

TEST_P(MicrophoneDyingMidActivity, EndsItAsAFailedStartWouldAndANewStartWorks) {
    const DyingMicCase& c = GetParam();
    InterviewSessionRig rig;
    await(rig.vm->setAppMode(c.mode));
    rig.startInterview();
    const bool interview = c.mode == AppMode::interview;
    ASSERT_TRUE(interview ? rig.vm->isInterviewActive() : rig.vm->isWhisperDictationActive());
    ASSERT_EQ(rig.vm->isSystemAudioActive(), interview);
    rig.sendFromServer({{"type", "transcript"}, {"text", "words so far"}});
    ASSERT_TRUE(runUntil([&] {
        return !rig.vm->currentQuestion().isEmpty() || !rig.vm->lastDictationText().isEmpty();
    }));

    ASSERT_TRUE(rig.recorder->fail(std::make_exception_ptr(MicrophoneError("device unplugged"))));
    ASSERT_TRUE(runUntil([&] { return rig.ws->lastError() == QString(c.closeReason); }));
    EXPECT_FALSE(rig.vm->isInterviewActive());
    EXPECT_FALSE(rig.vm->isWhisperDictationActive());
    EXPECT_FALSE(rig.vm->isSystemAudioActive());
    EXPECT_EQ(rig.vm->statusMessage(), texts::kError);
    EXPECT_EQ(rig.vm->errorMessage(), texts::kMicFailedPrefix + "device unplugged");
    EXPECT_FALSE(rig.ws->wantConnected());
    EXPECT_FALSE(rig.ws->isConnected());
    EXPECT_FALSE(rig.mic->isRunning());
    EXPECT_FALSE(rig.recorder->listening());
    EXPECT_EQ(rig.host.calls.count("stop"), interview ? 1 : 0) << "system audio is stopped too";
    EXPECT_FALSE(rig.systemAudio.isRunning());
    EXPECT_TRUE(rig.host.pasted.isEmpty());

    await(rig.vm->togglePrimaryAction());
    EXPECT_TRUE(interview ? rig.vm->isInterviewActive() : rig.vm->isWhisperDictationActive());
    EXPECT_TRUE(rig.mic->isRunning());
    EXPECT_EQ(rig.recorder->starts.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Activities, MicrophoneDyingMidActivity,
    ::testing::Values(DyingMicCase{"interview", AppMode::interview, "mic_failed"},
                      DyingMicCase{"dictation", AppMode::whisper, "dictation_mic_failed"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(InterviewLifecycle, SystemAudioDyingWhileTheLinkIsAwayShowsTheMicrophoneLineOnItsReturn) {
    InterviewSessionRig rig;
    rig.startInterview();
    ASSERT_TRUE(rig.vm->isSystemAudioActive());
    rig.peer.last()->socket->close();
    ASSERT_TRUE(runUntil([&] { return rig.vm->statusMessage() == texts::kReconnecting; }));

    ASSERT_TRUE(rig.host.sink);
    rig.host.sink->error("capture_failed", "WASAPI: GetNextPacketSize failed");
    ASSERT_TRUE(runUntil([&] { return !rig.vm->isSystemAudioActive(); }));
    EXPECT_EQ(rig.vm->errorMessage(), texts::kSystemAudioUnavailable);
    EXPECT_EQ(rig.vm->statusMessage(), texts::kReconnecting) << "the link is still away";
    EXPECT_TRUE(rig.vm->isInterviewActive());
    EXPECT_TRUE(rig.mic->isRunning());
    EXPECT_EQ(rig.host.calls.count("stop"), 1) << "the dead capture is stopped on the host";

    ASSERT_TRUE(rig.reconnectTimer->fire());
    ASSERT_TRUE(runUntil([&] { return rig.vm->statusMessage() == texts::kListeningMic; }));
    EXPECT_EQ(rig.vm->errorMessage(), texts::kSystemAudioUnavailable);
}

// ---- System audio switched off, and stops or mode changes that overtake a start ----

TEST(InterviewLifecycle, SwitchingSystemAudioOffSendsTheWaitingMicrophoneChunksAtOnceInOrder) {
    InterviewSessionRig rig;
    rig.startInterview();
    ASSERT_TRUE(rig.vm->isSystemAudioActive());
    const QByteArray first = pcmWave(160, 1000);
    const QByteArray second = pcmWave(160, 2000);
    const QByteArray third = pcmWave(160, 3000);
    // The clock stands still: both wait in the mixer for a system-audio partner.
    rig.vm->handleMicChunk(first, "interview");
    rig.vm->handleMicChunk(second, "interview");
    rig.vm->setSystemAudioEnabled(false);
    ASSERT_TRUE(runUntil([&] { return !rig.vm->isSystemAudioActive(); }));
    rig.vm->handleMicChunk(third, "interview");
    ASSERT_TRUE(rig.waitForFrames("audio_chunk", 3));
    drainEvents();
    EXPECT_EQ(rig.audioSent(), (std::vector<QByteArray>{first, second, third}));
    EXPECT_TRUE(rig.vm->isInterviewActive());
}

TEST(InterviewLifecycle, AStopWhileATuningChangeRestartsSystemAudioStartsNothing) {
    InterviewSessionRig rig;
    rig.startInterview();
    rig.host.holdStop = true;
    auto applying = rig.vm->applyVoiceSettings(
        rig.vm->interviewVoiceSettings().copyWith({.chunkDurationSeconds = 1.5}));
    ASSERT_TRUE(runUntil([&] { return bool(rig.host.pendingStop); }));
    await(rig.vm->stopAll());
    ASSERT_EQ(rig.vm->statusMessage(), texts::kStopped);
    rig.host.releaseStop();
    await(std::move(applying));
    drainEvents();
    EXPECT_EQ(rig.host.calls.count("start"), 1) << rig.host.calls.join(",").toStdString();
    EXPECT_FALSE(rig.systemAudio.isRunning());
    EXPECT_FALSE(rig.vm->isSystemAudioActive());
    EXPECT_FALSE(rig.vm->isInterviewActive());
    EXPECT_EQ(rig.vm->statusMessage(), texts::kStopped);
    EXPECT_EQ(rig.vm->interviewVoiceSettings().chunkDurationSeconds(), 1.5);
}

TEST(InterviewLifecycle, AStopWhileSystemAudioIsSwitchedOnKeepsItOffAndTheStoppedLine) {
    InterviewSessionRig rig;
    rig.startInterview();
    rig.vm->setSystemAudioEnabled(false);
    ASSERT_TRUE(runUntil([&] { return !rig.vm->isSystemAudioActive(); }));
    rig.host.holdStart = true;
    rig.vm->setSystemAudioEnabled(true);
    ASSERT_TRUE(runUntil([&] { return bool(rig.host.pendingStart); }));
    await(rig.vm->stopAll());
    rig.host.releaseStart();
    drainEvents();
    EXPECT_FALSE(rig.vm->isSystemAudioActive());
    EXPECT_FALSE(rig.systemAudio.isRunning());
    EXPECT_EQ(rig.vm->statusMessage(), texts::kStopped);
}

// The link is up at once (its handshake is not awaited), so the wait a start can be caught in is
// the microphone's start.
class ModeChangeDuringAStart : public ::testing::TestWithParam<AppMode> {};

TEST_P(ModeChangeDuringAStart, CancelsItAndLeavesNothingRunning) {
    const AppMode from = GetParam();
    const AppMode to = from == AppMode::interview ? AppMode::whisper : AppMode::interview;
    InterviewSessionRig rig;
    await(rig.vm->setAppMode(from));
    rig.recorder->holdStart = true;
    auto starting = rig.vm->togglePrimaryAction();
    ASSERT_TRUE(runUntil([&] { return !rig.recorder->starts.empty(); }));
    await(rig.vm->setAppMode(to));
    rig.recorder->releaseStart();
    await(std::move(starting));
    drainEvents();

    EXPECT_EQ(rig.vm->appMode(), to);
    EXPECT_FALSE(rig.vm->isInterviewActive());
    EXPECT_FALSE(rig.vm->isWhisperDictationActive());
    EXPECT_FALSE(rig.vm->isSystemAudioActive());
    EXPECT_FALSE(rig.mic->isRunning());
    EXPECT_FALSE(rig.recorder->recording);
    EXPECT_FALSE(rig.host.calls.contains("start"));
    EXPECT_FALSE(rig.ws->wantConnected()) << "the link of the cancelled start is closed";
    for (const QString& listening :
         {texts::kListeningBoth, texts::kListeningMic, texts::kDictationStarted})
        EXPECT_NE(rig.vm->statusMessage(), listening);
}

INSTANTIATE_TEST_SUITE_P(From, ModeChangeDuringAStart,
                         ::testing::Values(AppMode::interview, AppMode::whisper),
                         [](const auto& p) { return appModeName(p.param).toStdString(); });

TEST(InterviewLifecycle, LosingTheLinkWhileIdleChangesNoStatus) {
    InterviewSessionRig rig;
    await(rig.ws->connect());
    ASSERT_TRUE(runUntil([&] { return rig.peer.last() != nullptr; }));
    const int before = rig.notifications;
    rig.peer.last()->socket->close();
    ASSERT_TRUE(runUntil([&] { return !rig.ws->isConnected(); }));
    EXPECT_EQ(rig.vm->statusMessage(), texts::kReady);
    EXPECT_EQ(rig.notifications, before);
}

TEST(InterviewChoices, SettersTrimIgnoreBlanksAndNotifyOnlyOnChange) {
    InterviewSessionRig rig;
    int n = rig.notifications;
    rig.vm->setSelectedModel(QStringLiteral("   "));
    EXPECT_EQ(rig.vm->selectedModel(), "gpt-5-nano");
    EXPECT_EQ(rig.notifications, n);
    rig.vm->setSelectedModel(QStringLiteral("  gpt-4o  "));
    EXPECT_EQ(rig.vm->selectedModel(), "gpt-4o");
    EXPECT_EQ(rig.notifications, ++n);
    rig.vm->setSelectedModel(QStringLiteral("gpt-4o"));
    EXPECT_EQ(rig.notifications, n);
    rig.vm->setSelectedLanguage(QStringLiteral(" de "));
    rig.vm->setSelectedSTTModel(QStringLiteral("whisper-1"));
    EXPECT_EQ(rig.vm->selectedLanguage(), "de");
    EXPECT_EQ(rig.vm->selectedSTTModel(), "whisper-1");
    n += 2;
    rig.vm->setCustomPrompt(QStringLiteral("  be brief "));
    EXPECT_EQ(rig.vm->customPrompt(), "  be brief ");
    rig.vm->setCustomPrompt(QString());
    EXPECT_EQ(rig.vm->customPrompt(), "");
    EXPECT_EQ(rig.notifications, n + 2);
}
