// The host's system-audio channels over a scripted loopback device.
#include "host/channels/system_audio_channel.h"
#include "app/platform/channels/event_channel.h"
#include "app/platform/channels/method_channel.h"
#include "app/platform/preferences/preferences_store.h"
#include "app/platform/secrets/in_memory_secret_store.h"
#include "app/audio/system_audio_capture_service.h"
#include "app/windowing/window_args.h"
#include "host/backends/recording_backends.h"
#include "host/host_runtime.h"
#include "tests/support/await.h"
#include "tests/support/fake_microphone_recorder.h"
#include "tests/support/fake_speech_synthesizer.h"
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
            if (QThread::currentThread() != QCoreApplication::instance()->thread())
                offUiThread = true;
        };
        callbacks.onError = [this](const QString&, const QString&) { ++errorEvents; };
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

TEST_F(SystemAudioHostFixture, ACaptureFailureSendsNoErrorEventAndIsLogged) {
    script->addRun([] {
        ScriptedRun broken;
        broken.openError = std::string("WASAPI: failed to get default output device");
        return broken;
    }());
    tarvex::test::LogCapture log;
    auto subscription = listen();
    EXPECT_EQ(await(methods.invokeMethod("start")), Value(true));
    ASSERT_TRUE(script->waitUntilClosed(0));
    drainEvents();
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(errorEvents, 0);
    EXPECT_EQ(doneEvents, 0);
    EXPECT_TRUE(
        log.contains("[system_audio] capture failed: WASAPI: failed to get default output device"))
        << log.lines.join('\n').toStdString();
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

// ---- Only the main window has system audio ----

TEST(SystemAudioChannels, OnlyTheMainWindowHasThem) {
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
