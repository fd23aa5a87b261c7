// The host's system-audio channels over a scripted loopback device.
#include "host/channels/system_audio_channel.h"
#include "app/audio/system_audio_capture_service.h"
#include "app/platform/channels/event_channel.h"
#include "app/platform/channels/method_channel.h"
#include "app/platform/preferences/preferences_store.h"
#include "app/platform/secrets/in_memory_secret_store.h"
#include "app/session/interview_texts.h"
#include "app/windowing/window_args.h"
#include "host/backends/recording_backends.h"
#include "host/host_runtime.h"
#include "tests/support/await.h"
#include "tests/support/fake_microphone_recorder.h"
#include "tests/support/fake_speech_synthesizer.h"
#include "tests/support/interview_session_rig.h"
#include "tests/support/log_capture.h"
#include "tests/support/scripted_loopback_device.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>

#include <limits>

using namespace tarvex;
using namespace tarvex::host;
using tarvex::test::await;
using tarvex::test::drainEvents;
using tarvex::test::runUntil;
using tarvex::test::ScriptedLoopback;
using tarvex::test::ScriptedRun;
using tarvex::test::ScriptedStep;

namespace {

LoopbackFormat mono16k() {
    return {16000, 1, true, 32};
}

ScriptedStep level(float value, std::size_t frames) {
    return ScriptedStep::floatFrames(std::vector<float>(frames, value), 1);
}

struct SystemAudioHostFixture : ::testing::Test {
    SystemAudioHostFixture() { registerSystemAudioChannels(&messenger, capture); }

    // Listens as the application does and records what arrives.
    std::unique_ptr<EventSubscription> listen() {
        EventCallbacks callbacks;
        callbacks.onEvent = [this](const Value& v) {
            received.push_back(v);
            sequence << QStringLiteral("chunk");
            if (QThread::currentThread() != QCoreApplication::instance()->thread())
                offUiThread = true;
        };
        callbacks.onError = [this](const QString& code, const QString& message) {
            ++errorEvents;
            sequence << QStringLiteral("error %1: %2").arg(code, message);
        };
        callbacks.onDone = [this] { ++doneEvents; };
        auto subscription = events.listen(callbacks);
        drainEvents();
        return subscription;
    }

    std::shared_ptr<ScriptedLoopback> script = std::make_shared<ScriptedLoopback>();
    std::shared_ptr<TarvexLoopbackCapture> capture =
        std::make_shared<TarvexLoopbackCapture>(script->factory());
    Messenger messenger;
    MethodChannel methods{&messenger, "tarvex/system_audio"};
    EventChannel events{&messenger, "tarvex/system_audio_events"};

    std::vector<Value> received;
    // "chunk" and "error CODE: MESSAGE", in the order they arrived.
    QStringList sequence;
    int errorEvents = 0;
    int doneEvents = 0;
    bool offUiThread = false;
};

}  // namespace

// ---- "start": which chunk length each argument asks for ----

struct StartCase {
    const char* name;
    Value argument;
    std::size_t bytes;
};

class StartArgument : public SystemAudioHostFixture,
                      public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartArgument, ChunksHaveTheCoercedLength) {
    const StartCase& c = GetParam();
    // Enough for one chunk of the longest length, 2 s.
    script->addRun({mono16k(), {}, {}, {level(0.5f, 32001)}, false});
    auto subscription = listen();
    EXPECT_EQ(await(methods.invokeMethod("start", c.argument)), Value(true));
    ASSERT_TRUE(script->waitUntilDrained(0));
    EXPECT_EQ(await(methods.invokeMethod("stop")), Value());
    drainEvents();
    ASSERT_EQ(received.size(), 64000 / c.bytes) << "every chunk reaches the listener";
    for (const Value& event : received) {
        ASSERT_TRUE(event.isBytes());
        EXPECT_EQ(std::size_t(event.toBytes().size()), c.bytes);
    }
    EXPECT_FALSE(offUiThread);
    EXPECT_EQ(errorEvents, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Coercions, StartArgument,
    ::testing::Values(
        StartCase{"noArgument", Value(), 19200}, StartCase{"emptyMap", Value(ValueMap{}), 19200},
        StartCase{"otherKey", Value(ValueMap{{"chunk", int32_t(80)}}), 19200},
        StartCase{"nullValue", Value(ValueMap{{"chunk_ms", Value()}}), 19200},
        StartCase{"bareInteger", Value(int32_t(1000)), 19200},
        StartCase{"int64", Value(ValueMap{{"chunk_ms", int64_t(1000)}}), 19200},
        StartCase{"int64Small", Value(ValueMap{{"chunk_ms", int64_t(80)}}), 19200},
        StartCase{"string", Value(ValueMap{{"chunk_ms", "1000"}}), 19200},
        StartCase{"double", Value(ValueMap{{"chunk_ms", 1000.0}}), 19200},
        StartCase{"int32_80", Value(ValueMap{{"chunk_ms", int32_t(80)}}), 2560},
        StartCase{"int32_79", Value(ValueMap{{"chunk_ms", int32_t(79)}}), 2560},
        StartCase{"int32_0", Value(ValueMap{{"chunk_ms", int32_t(0)}}), 2560},
        StartCase{"int32Negative", Value(ValueMap{{"chunk_ms", int32_t(-600)}}), 2560},
        StartCase{"int32_750", Value(ValueMap{{"chunk_ms", int32_t(750)}}), 24000},
        StartCase{"int32_2000", Value(ValueMap{{"chunk_ms", int32_t(2000)}}), 64000},
        StartCase{"int32_2001", Value(ValueMap{{"chunk_ms", int32_t(2001)}}), 64000},
        StartCase{"int32Max", Value(ValueMap{{"chunk_ms", std::numeric_limits<int32_t>::max()}}),
                  64000}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- The other methods ----

TEST_F(SystemAudioHostFixture, IsSupportedIsTrueWithoutTouchingAnyDevice) {
    script->addRun([] {
        ScriptedRun broken;
        broken.openError = std::string("WASAPI: failed to get default output device");
        return broken;
    }());
    EXPECT_EQ(await(methods.invokeMethod("is_supported")), Value(true));
    EXPECT_EQ(await(methods.invokeMethod("is_supported", ValueMap{{"x", 1}})), Value(true));
    EXPECT_EQ(script->devicesMade(), 0u);
}

TEST_F(SystemAudioHostFixture, UnknownMethodsAreNotImplemented) {
    for (const char* method : {"pause", "Start", "", "is_supported "}) {
        EXPECT_THROW(await(methods.invokeMethod(QString::fromUtf8(method))), MissingPluginException)
            << method;
    }
    EXPECT_EQ(script->devicesMade(), 0u);
}

TEST_F(SystemAudioHostFixture, StopWhileNothingRunsRepliesEmptySuccess) {
    EXPECT_EQ(await(methods.invokeMethod("stop")), Value());
    EXPECT_EQ(script->devicesMade(), 0u);
}

TEST_F(SystemAudioHostFixture, StopRepliesOnlyOnceTheCaptureHasEnded) {
    EXPECT_EQ(await(methods.invokeMethod("start", ValueMap{{"chunk_ms", int32_t(600)}})),
              Value(true));
    ASSERT_TRUE(script->waitUntilPolledIdle(0, 1));
    EXPECT_EQ(await(methods.invokeMethod("stop")), Value());
    EXPECT_TRUE(script->record(0).closed);
    EXPECT_FALSE(capture->isRunning());
}

TEST_F(SystemAudioHostFixture, StartWhileRunningRepliesTrueAndKeepsTheChunkLength) {
    script->addRun({mono16k(), {}, {}, {ScriptedStep::gate(), level(0.5f, 2 * 1280 + 1)}, false});
    auto subscription = listen();
    EXPECT_EQ(await(methods.invokeMethod("start", ValueMap{{"chunk_ms", int32_t(80)}})),
              Value(true));
    ASSERT_TRUE(script->waitUntilAtGate(0));
    EXPECT_EQ(await(methods.invokeMethod("start", ValueMap{{"chunk_ms", int32_t(2000)}})),
              Value(true));
    script->openGate();
    ASSERT_TRUE(script->waitUntilDrained(0));
    drainEvents();
    ASSERT_EQ(received.size(), 2u);
    for (const Value& event : received) EXPECT_EQ(event.toBytes().size(), 2560);
    EXPECT_EQ(script->devicesMade(), 1u);
}

// ---- The event stream ----

TEST_F(SystemAudioHostFixture, ChunksWithoutAListenerAreDroppedAndALaterListenerGetsTheRest) {
    script->addRun(
        {mono16k(), {}, {}, {level(0.1f, 1281), ScriptedStep::gate(), level(0.2f, 1280)}, false});
    EXPECT_EQ(await(methods.invokeMethod("start", ValueMap{{"chunk_ms", int32_t(80)}})),
              Value(true));
    ASSERT_TRUE(script->waitUntilAtGate(0));
    auto subscription = listen();
    script->openGate();
    ASSERT_TRUE(script->waitUntilDrained(0));
    drainEvents();
    ASSERT_EQ(received.size(), 1u);
    // 0.2 × 32767 = 6553.4: the second chunk (which opens with the first run's last frame).
    const QByteArray bytes = received[0].toBytes();
    ASSERT_EQ(bytes.size(), 2560);
    EXPECT_EQ(qint16(quint8(bytes[2558]) | (quint8(bytes[2559]) << 8)), 6553);
}

TEST_F(SystemAudioHostFixture, ANewListenAfterACancelReceivesTheChunks) {
    script->addRun({mono16k(), {}, {}, {ScriptedStep::gate(), level(0.5f, 1281)}, false});
    listen().reset();  // listen, then cancel
    drainEvents();
    auto subscription = listen();
    EXPECT_EQ(await(methods.invokeMethod("start", ValueMap{{"chunk_ms", int32_t(80)}})),
              Value(true));
    ASSERT_TRUE(script->waitUntilAtGate(0));
    script->openGate();
    ASSERT_TRUE(script->waitUntilDrained(0));
    drainEvents();
    EXPECT_EQ(received.size(), 1u);
}

// ---- A capture that fails ----

struct CaptureFailureCase {
    const char* name;
    ScriptedRun run;
    QStringList sequence;
};

class CaptureFailure : public SystemAudioHostFixture,
                       public ::testing::WithParamInterface<CaptureFailureCase> {};

TEST_P(CaptureFailure, SendsOneErrorEventAfterTheChunksAndAStopAndStartRecover) {
    script->addRun(GetParam().run);
    tarvex::test::LogCapture log;
    auto subscription = listen();
    EXPECT_EQ(await(methods.invokeMethod("start", ValueMap{{"chunk_ms", int32_t(80)}})),
              Value(true));
    ASSERT_TRUE(script->waitUntilClosed(0));
    ASSERT_TRUE(runUntil([&] { return errorEvents > 0; }));
    drainEvents();
    EXPECT_EQ(sequence, GetParam().sequence);
    EXPECT_EQ(doneEvents, 0);
    const QString message = GetParam().sequence.last().section(QStringLiteral(": "), 1);
    EXPECT_TRUE(log.contains("[system_audio] capture failed: " + message))
        << log.lines.join('\n').toStdString();

    // What the application does on the error: stop, and later start again on a new device.
    EXPECT_EQ(await(methods.invokeMethod("stop")), Value());
    EXPECT_FALSE(capture->isRunning());
    EXPECT_EQ(await(methods.invokeMethod("start")), Value(true));
    ASSERT_TRUE(script->waitUntilPolledIdle(1, 1));
    EXPECT_EQ(script->devicesMade(), 2u);
    EXPECT_EQ(await(methods.invokeMethod("stop")), Value());
}

INSTANTIATE_TEST_SUITE_P(
    Failures, CaptureFailure,
    ::testing::Values(
        CaptureFailureCase{"deviceMissing",
                           [] {
                               ScriptedRun broken;
                               broken.openError =
                                   std::string("WASAPI: failed to get default output device");
                               return broken;
                           }(),
                           {"error capture_failed: WASAPI: failed to get default output device"}},
        CaptureFailureCase{"pollFailsMidRun",
                           {mono16k(),
                            {},
                            {},
                            {level(0.5f, 1281), ScriptedStep::idle(), ScriptedStep::pollFailure()},
                            false},
                           {"chunk", "error capture_failed: WASAPI: GetNextPacketSize failed"}},
        CaptureFailureCase{
            "readFailsMidRun",
            {mono16k(), {}, {}, {level(0.5f, 2 * 1280 + 1), ScriptedStep::readFailure()}, false},
            {"chunk", "chunk", "error capture_failed: WASAPI: GetBuffer failed"}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(SystemAudioHostFixture, AFailureWithoutAListenerIsOnlyLogged) {
    script->addRun({mono16k(), {}, {}, {ScriptedStep::pollFailure()}, false});
    tarvex::test::LogCapture log;
    EXPECT_EQ(await(methods.invokeMethod("start")), Value(true));
    ASSERT_TRUE(script->waitUntilClosed(0));
    ASSERT_TRUE(runUntil([&] {
        return log.contains("[system_audio] capture failed: WASAPI: GetNextPacketSize failed");
    }));
    auto subscription = listen();
    drainEvents();
    EXPECT_EQ(errorEvents, 0) << "a later listener does not get an old failure";
    EXPECT_EQ(await(methods.invokeMethod("stop")), Value());
}

TEST(SystemAudioChannels, ReleasingTheHandlersStopsTheCapture) {
    auto script = std::make_shared<ScriptedLoopback>();
    auto messenger = std::make_unique<Messenger>();
    registerSystemAudioChannels(messenger.get(),
                                std::make_shared<TarvexLoopbackCapture>(script->factory()));
    MethodChannel methods(messenger.get(), "tarvex/system_audio");
    EXPECT_EQ(await(methods.invokeMethod("start")), Value(true));
    ASSERT_TRUE(script->waitUntilPolledIdle(0, 1));
    messenger.reset();
    EXPECT_TRUE(script->record(0).closed);
}

// ---- With the application's service on the other end ----

struct ServiceCase {
    double seconds;
    int bytes;
};

class ServiceChunkDuration : public SystemAudioHostFixture,
                             public ::testing::WithParamInterface<ServiceCase> {};

TEST_P(ServiceChunkDuration, ServiceReceivesChunksOfTheDuration) {
    script->addRun({mono16k(), {}, {}, {level(0.5f, 32001)}, false});
    SystemAudioCaptureService service(&messenger);
    std::vector<QByteArray> chunks;
    await(service.start([&](QByteArray chunk) { chunks.push_back(std::move(chunk)); },
                        GetParam().seconds));
    ASSERT_TRUE(script->waitUntilDrained(0));
    drainEvents();
    await(service.stop());
    ASSERT_EQ(chunks.size(), std::size_t(64000 / GetParam().bytes));
    for (const QByteArray& chunk : chunks) EXPECT_EQ(chunk.size(), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Durations, ServiceChunkDuration,
                         ::testing::Values(ServiceCase{0.6, 19200}, ServiceCase{0.05, 2560},
                                           ServiceCase{3.0, 64000}),
                         [](const auto& p) { return std::to_string(p.param.bytes) + "bytes"; });

TEST_F(SystemAudioHostFixture, ADeviceLostMidRunStopsTheServiceAndTheCaptureThenIsReported) {
    script->addRun({mono16k(),
                    {},
                    {},
                    {ScriptedStep::gate(), level(0.5f, 1281), ScriptedStep::idle(),
                     ScriptedStep::pollFailure()},
                    false});
    SystemAudioCaptureService service(&messenger);
    std::vector<QByteArray> chunks;
    std::vector<std::exception_ptr> reports;
    bool captureRunningAtReport = true;
    await(service.start([&](QByteArray chunk) { chunks.push_back(std::move(chunk)); }, 0.08,
                        [&](std::exception_ptr error) {
                            reports.push_back(error);
                            captureRunningAtReport = capture->isRunning();
                        }));
    ASSERT_TRUE(script->waitUntilAtGate(0));
    script->openGate();
    ASSERT_TRUE(runUntil([&] { return !reports.empty(); }));
    drainEvents();

    ASSERT_EQ(reports.size(), 1u);
    try {
        std::rethrow_exception(reports[0]);
    } catch (const PlatformException& e) {
        EXPECT_EQ(e.code(), QString::fromLatin1(kCaptureFailedCode));
        EXPECT_EQ(e.message(), "WASAPI: GetNextPacketSize failed");
    } catch (...) {
        ADD_FAILURE() << "not a PlatformException";
    }
    EXPECT_EQ(chunks.size(), 1u) << "the chunk before the failure arrived";
    EXPECT_FALSE(captureRunningAtReport) << "the failed run was stopped on the host first";
    EXPECT_FALSE(service.isRunning());

    // A new start captures again, on a new device.
    await(service.start([&](QByteArray chunk) { chunks.push_back(std::move(chunk)); }, 0.08));
    ASSERT_TRUE(script->waitUntilPolledIdle(1, 1));
    EXPECT_EQ(script->devicesMade(), 2u);
    EXPECT_TRUE(capture->isRunning());
    await(service.stop());
}

// ---- An interview whose loopback device dies ----

TEST(InterviewOverLoopback, ALoopbackDeviceDyingMidInterviewLeavesItOnTheMicrophone) {
    test::InterviewSessionRig rig;
    auto script = std::make_shared<ScriptedLoopback>();
    auto capture = std::make_shared<TarvexLoopbackCapture>(script->factory());
    // The real host channels over a scripted device, in place of the rig's scripted host.
    registerSystemAudioChannels(&rig.messenger, capture);
    script->addRun({mono16k(), {}, {}, {ScriptedStep::gate(), ScriptedStep::pollFailure()}, false});
    rig.startInterview();
    ASSERT_TRUE(rig.vm->isSystemAudioActive());
    ASSERT_EQ(rig.vm->statusMessage(), interview_texts::kListeningBoth);
    ASSERT_TRUE(script->waitUntilAtGate(0));
    // The clock stands still: this one waits in the mixer for a system-audio partner.
    const QByteArray waiting = test::pcmWave(160, 1000);
    rig.vm->handleMicChunk(waiting, "interview");

    script->openGate();
    ASSERT_TRUE(runUntil([&] { return !rig.vm->isSystemAudioActive(); }));
    EXPECT_EQ(rig.vm->statusMessage(), interview_texts::kListeningMic);
    EXPECT_EQ(rig.vm->errorMessage(), interview_texts::kSystemAudioUnavailable);
    EXPECT_TRUE(rig.vm->isInterviewActive());
    EXPECT_TRUE(rig.mic->isRunning());
    EXPECT_FALSE(rig.systemAudio.isRunning());
    EXPECT_FALSE(capture->isRunning()) << "the dead capture was stopped";

    // The waiting chunk went out unmixed, and the next one follows at once.
    const QByteArray next = test::pcmWave(160, 2000);
    rig.vm->handleMicChunk(next, "interview");
    ASSERT_TRUE(rig.waitForFrames("audio_chunk", 2));
    drainEvents();
    EXPECT_EQ(rig.audioSent(), (std::vector<QByteArray>{waiting, next}));
    await(rig.vm->stopAll());
}

// ---- Only the main window has system audio ----

static void onlyTheMainWindowHasSystemAudio() {
    QTemporaryDir dir;
    auto script = std::make_shared<ScriptedLoopback>();
    HostBackends backends;
    backends.captureProtection = std::make_shared<RecordingCaptureProtectionBackend>();
    backends.textInsertion = std::make_shared<RecordingTextInsertionBackend>();
    backends.loopbackDevice = script->factory();
    backends.speechSynthesizer = [] { return std::make_unique<test::FakeSpeechSynthesizer>(); };
    backends.microphoneRecorder = [] { return std::make_unique<test::FakeMicrophoneRecorder>(); };
    HostRuntime runtime({}, backends,
                        std::make_shared<PreferencesStore>(dir.filePath("tarvex.ini")),
                        std::make_shared<InMemorySecretStore>());
    ASSERT_TRUE(runtime.createMainWindow());
    auto sub = runtime.facility().createWindow(
        WindowArgs(WindowKind::settings, QString("0"), {}).encode());
    ASSERT_TRUE(sub.has_value());
    WindowInstance* mainInstance = runtime.instance(0);
    WindowInstance* subInstance = runtime.instance(sub->id());
    ASSERT_TRUE(mainInstance && subInstance);

    MethodChannel mainChannel(mainInstance->messenger(), "tarvex/system_audio");
    MethodChannel subChannel(subInstance->messenger(), "tarvex/system_audio");
    EXPECT_EQ(await(mainChannel.invokeMethod("is_supported")), Value(true));
    EXPECT_THROW(await(subChannel.invokeMethod("is_supported")), MissingPluginException);
    EXPECT_THROW(await(subChannel.invokeMethod("start")), MissingPluginException);
    EXPECT_EQ(script->devicesMade(), 0u);
}

TEST(SystemAudioChannels, OnlyTheMainWindowHasThem) {
    // The windows' prewarm sleeps on real timers: it ends before the test does.
    onlyTheMainWindowHasSystemAudio();
    test::letPendingWorkEnd();
}
