#include "app/audio/system_audio_capture_service.h"
#include "app/support/state_error.h"
#include "tests/support/await.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tarvex;
using tarvex::test::await;
using tarvex::test::drainEvents;
using tarvex::test::LogCapture;
using tarvex::test::runUntil;

namespace {

using Service = SystemAudioCaptureService;

// Plays the host's part of both channels as the test scripts it, and notes what it saw.
struct ScriptedHost {
    explicit ScriptedHost(Messenger* messenger) : messenger_(messenger) { install(); }
    ScriptedHost(const ScriptedHost&) = delete;
    ScriptedHost& operator=(const ScriptedHost&) = delete;

    void install() {
        MethodChannel(messenger_, Service::kMethodChannel)
            .setMethodCallHandler([this](const MethodCall& call, MethodReply reply) {
                journal << call.method;
                calls.push_back(call);
                if (call.method == "start") {
                    if (holdStartReply)
                        pendingStartReply = reply;
                    else
                        reply(startReply);
                } else if (call.method == "stop") {
                    if (holdStopReply)
                        pendingStopReply = reply;
                    else
                        reply(stopReply);
                } else {
                    reply(MethodResult::notImplemented());
                }
            });
        StreamHandler stream;
        stream.onListen = [this](const Value&, std::shared_ptr<EventSink> s) {
            journal << "listen";
            sink = std::move(s);
            return std::optional<MethodResult>();
        };
        stream.onCancel = [this](const Value&) {
            journal << "cancel";
            sink.reset();
        };
        EventChannel(messenger_, Service::kEventChannel).setStreamHandler(stream);
    }
    void removeMethodHandler() { messenger_->setMethodCallHandler(Service::kMethodChannel, {}); }
    bool hasListener() {
        return runUntil([&] { return sink != nullptr; });
    }

    QStringList journal;
    std::vector<MethodCall> calls;
    MethodResult startReply = MethodResult::success(true);
    MethodResult stopReply = MethodResult::success();
    bool holdStartReply = false;
    MethodReply pendingStartReply;
    bool holdStopReply = false;
    MethodReply pendingStopReply;
    std::shared_ptr<EventSink> sink;

private:
    Messenger* messenger_;
};

struct SystemAudioFixture : ::testing::Test {
    Service::ChunkCallback collect() {
        return [this](QByteArray chunk) { chunks.push_back(chunk); };
    }
    void startWith(double seconds) { await(service.start(collect(), seconds)); }
    // Starts with a stream error callback that notes what it got and how the service was then.
    void startReporting() {
        await(service.start(collect(), 0.6, [this](std::exception_ptr e) {
            reports.push_back(e);
            runningAtReport = service.isRunning();
            journalAtReport = host.journal;
        }));
    }

    Messenger messenger;
    ScriptedHost host{&messenger};
    Service service{&messenger};
    std::vector<QByteArray> chunks;
    std::vector<std::exception_ptr> reports;
    bool runningAtReport = true;
    QStringList journalAtReport;
};

// The code and message of a reported PlatformException.
std::pair<QString, QString> platformError(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const PlatformException& e) {
        return {e.code(), e.message()};
    } catch (...) {
        return {QStringLiteral("not a PlatformException"), {}};
    }
}

Value startArgument(int32_t chunkMs) {
    return Value(ValueMap{{"chunk_ms", chunkMs}});
}

}  // namespace

struct ChunkMsCase {
    const char* name;
    double seconds;
    int32_t chunkMs;
};

class SystemAudioChunkMs : public SystemAudioFixture,
                           public ::testing::WithParamInterface<ChunkMsCase> {};

TEST_P(SystemAudioChunkMs, GoesToTheHostAsA32BitInteger) {
    startWith(GetParam().seconds);
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].method, "start");
    // Value equality tells int32 from int64.
    EXPECT_EQ(host.calls[0].arguments, startArgument(GetParam().chunkMs))
        << host.calls[0].arguments.debugString().toStdString();
    EXPECT_TRUE(service.isRunning());
}

INSTANTIATE_TEST_SUITE_P(
    Durations, SystemAudioChunkMs,
    ::testing::Values(ChunkMsCase{"Preset", 0.6, 600}, ChunkMsCase{"Balanced", 0.75, 750},
                      ChunkMsCase{"HalfUp", 0.5625, 563}, ChunkMsCase{"HalfUpLong", 1.0625, 1063},
                      ChunkMsCase{"RaisedToTheMinimum", 0.05, 80}, ChunkMsCase{"ZeroRaised", 0, 80},
                      ChunkMsCase{"NegativeRaised", -1, 80},
                      ChunkMsCase{"CutToTheMaximum", 3, 2000}, ChunkMsCase{"HugeCut", 1e12, 2000}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(SystemAudioFixture, ADurationThatIsNotANumberAsksNothing) {
    EXPECT_THROW(startWith(std::nan("")), StateError);
    EXPECT_THROW(startWith(INFINITY), StateError);
    drainEvents();
    EXPECT_TRUE(host.journal.isEmpty()) << host.journal.join(",").toStdString();
    EXPECT_FALSE(service.isRunning());
}

TEST_F(SystemAudioFixture, ListensFirstAndDeliversChunksSentBeforeTheReply) {
    host.holdStartReply = true;
    auto starting = service.start(collect(), 0.6);
    ASSERT_TRUE(runUntil([&] { return bool(host.pendingStartReply); }));
    EXPECT_EQ(host.journal, QStringList({"listen", "start"}));

    const QByteArray early(19200, '\x11');
    host.sink->success(early);
    ASSERT_TRUE(runUntil([&] { return chunks.size() == 1; }));
    EXPECT_EQ(chunks[0], early);
    EXPECT_FALSE(service.isRunning());

    host.pendingStartReply(MethodResult::success(true));
    await(std::move(starting));
    EXPECT_TRUE(service.isRunning());
}

TEST_F(SystemAudioFixture, TurnsByteArraysAndIntegerListsIntoChunksAndSkipsTheRest) {
    startWith(0.6);
    ASSERT_TRUE(host.hasListener());
    LogCapture log;
    host.sink->success(QByteArray("abc"));
    host.sink->success(ValueList{int32_t(1), int32_t(2), int64_t(255), int32_t(256), int32_t(-1)});
    host.sink->success("not audio");
    host.sink->success(ValueMap{{"bytes", QByteArray("x")}});
    host.sink->success(Value());
    host.sink->success(true);
    host.sink->success(ValueList{int32_t(1), "two"});
    host.sink->success(ValueList{int32_t(7), 1.5});
    host.sink->success(ValueList{Value()});
    host.sink->success(QByteArray("after"));
    ASSERT_TRUE(runUntil([&] { return chunks.size() == 3; }));
    drainEvents();
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0], QByteArray("abc"));
    EXPECT_EQ(chunks[1], QByteArray("\x01\x02\xff\x00\xff", 5));
    EXPECT_EQ(chunks[2], QByteArray("after"));
    EXPECT_TRUE(log.lines.filter("[system_audio]").isEmpty())
        << "what is not a chunk is skipped silently: " << log.lines.join("\n").toStdString();
    EXPECT_TRUE(service.isRunning());
}

TEST_F(SystemAudioFixture, ACallbackThatThrowsIsLoggedAndTheStreamGoesOn) {
    int calls = 0;
    await(service.start(
        [&](QByteArray chunk) {
            ++calls;
            if (chunk == "bad") throw std::runtime_error("mixer exploded");
        },
        0.6));
    ASSERT_TRUE(host.hasListener());
    LogCapture log;
    host.sink->success(QByteArray("bad"));
    host.sink->success(QByteArray("good"));
    ASSERT_TRUE(runUntil([&] { return calls == 2; }));
    EXPECT_TRUE(log.contains("[system_audio] event decode failed: mixer exploded"))
        << log.lines.join("\n").toStdString();
    EXPECT_TRUE(service.isRunning());
}

TEST_F(SystemAudioFixture, AStreamErrorStopsTheRunThenReachesItsCallback) {
    startReporting();
    ASSERT_TRUE(host.hasListener());
    const auto sink = host.sink;
    LogCapture log;
    sink->success(QByteArray("before"));
    sink->error("capture_failed", "WASAPI: GetNextPacketSize failed");
    sink->error("capture_failed", "a second report of the same failure");
    ASSERT_TRUE(runUntil([&] { return !reports.empty(); }));
    ASSERT_TRUE(runUntil([&] { return host.journal.contains("cancel"); }));
    drainEvents();

    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(platformError(reports[0]),
              std::make_pair(QStringLiteral("capture_failed"),
                             QStringLiteral("WASAPI: GetNextPacketSize failed")));
    EXPECT_FALSE(runningAtReport);
    EXPECT_TRUE(journalAtReport.contains("stop")) << "the host is told to stop before the report";
    EXPECT_EQ(host.journal, QStringList({"listen", "start", "stop", "cancel"}));
    EXPECT_FALSE(service.isRunning());
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks[0], QByteArray("before"));
    EXPECT_TRUE(
        log.contains("[system_audio] stream error: PlatformException(capture_failed, "
                     "WASAPI: GetNextPacketSize failed)"))
        << log.lines.join("\n").toStdString();

    sink->success(QByteArray("late"));
    drainEvents();
    EXPECT_EQ(chunks.size(), 1u);
    startWith(0.6);  // the service starts again
    EXPECT_TRUE(service.isRunning());
    EXPECT_EQ(host.calls.size(), 3u);
}

TEST_F(SystemAudioFixture, AStreamErrorBeforeTheStartIsConfirmedFailsTheStart) {
    host.holdStartReply = true;
    auto starting =
        service.start(collect(), 0.6, [&](std::exception_ptr e) { reports.push_back(e); });
    ASSERT_TRUE(runUntil([&] { return bool(host.pendingStartReply) && host.sink; }));
    host.sink->error("capture_failed", "WASAPI: failed to get default output device");
    drainEvents();
    host.pendingStartReply(MethodResult::success(true));
    try {
        await(std::move(starting));
        FAIL() << "the start must fail";
    } catch (const PlatformException& e) {
        EXPECT_EQ(e.code(), "capture_failed");
        EXPECT_EQ(e.message(), "WASAPI: failed to get default output device");
    }
    EXPECT_FALSE(service.isRunning());
    ASSERT_TRUE(runUntil([&] { return host.journal.contains("cancel"); }));
    EXPECT_EQ(host.journal, QStringList({"listen", "start", "stop", "cancel"}))
        << "the host, which counts the capture as running, is told to stop";
    EXPECT_TRUE(reports.empty()) << "the failed start says it; the callback does not";

    host.holdStartReply = false;
    startWith(0.6);
    EXPECT_TRUE(service.isRunning());
}

TEST_F(SystemAudioFixture, AnErrorOfARunThatIsStoppingIsNotReported) {
    startReporting();
    ASSERT_TRUE(host.hasListener());
    host.holdStopReply = true;
    auto stopping = service.stop();
    ASSERT_TRUE(runUntil([&] { return bool(host.pendingStopReply); }));
    host.sink->error("capture_failed", "device gone while stopping");
    drainEvents();
    host.pendingStopReply(MethodResult::success());
    await(std::move(stopping));
    drainEvents();
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(host.journal.count("stop"), 1);
}

enum class Failure { Refused, HostError, NoHandler };

struct FailedStartCase {
    const char* name;
    MethodResult reply;
    Failure failure;
};

class SystemAudioFailedStart : public SystemAudioFixture,
                               public ::testing::WithParamInterface<FailedStartCase> {};

TEST_P(SystemAudioFailedStart, CancelsTheSubscriptionAndThrows) {
    host.startReply = GetParam().reply;
    if (GetParam().failure == Failure::NoHandler) host.removeMethodHandler();
    try {
        startWith(0.6);
        FAIL() << "the start must fail";
    } catch (const StateError& e) {
        EXPECT_EQ(GetParam().failure, Failure::Refused);
        EXPECT_STREQ(e.what(), "Native loopback start failed");
    } catch (const PlatformException& e) {
        EXPECT_EQ(GetParam().failure, Failure::HostError);
        EXPECT_EQ(e.code(), "E_COM");
    } catch (const MissingPluginException&) {
        EXPECT_EQ(GetParam().failure, Failure::NoHandler);
    }
    EXPECT_FALSE(service.isRunning());
    ASSERT_TRUE(runUntil([&] { return host.journal.contains("cancel"); }))
        << host.journal.join(",").toStdString();
    EXPECT_EQ(host.journal.last(), "cancel");

    // Nothing is left half-started: a later start asks the host again.
    host.startReply = MethodResult::success(true);
    host.journal.clear();
    host.calls.clear();
    host.install();
    startWith(0.6);
    EXPECT_TRUE(service.isRunning());
    EXPECT_EQ(host.calls.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, SystemAudioFailedStart,
    ::testing::Values(
        FailedStartCase{"False", MethodResult::success(false), Failure::Refused},
        FailedStartCase{"NoValue", MethodResult::success(), Failure::Refused},
        FailedStartCase{"OneIsNotTrue", MethodResult::success(int32_t(1)), Failure::Refused},
        FailedStartCase{"HostError", MethodResult::error("E_COM", "no thread"), Failure::HostError},
        FailedStartCase{"NotImplemented", MethodResult::notImplemented(), Failure::NoHandler},
        FailedStartCase{"NoHandler", MethodResult::success(true), Failure::NoHandler}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(SystemAudioFixture, ASecondStartWhileRunningMakesNoCall) {
    startWith(0.6);
    std::vector<QByteArray> second;
    await(service.start([&](QByteArray c) { second.push_back(c); }, 0.9));
    drainEvents();
    EXPECT_EQ(host.journal, QStringList({"listen", "start"}));
    host.sink->success(QByteArray("x"));
    ASSERT_TRUE(runUntil([&] { return chunks.size() == 1; }));
    EXPECT_TRUE(second.empty());
}

TEST_F(SystemAudioFixture, StopAsksTheHostThenCancelsAndLaterChunksAreDropped) {
    startWith(0.6);
    ASSERT_TRUE(host.hasListener());
    auto sink = host.sink;
    await(service.stop());
    ASSERT_TRUE(runUntil([&] { return host.journal.size() == 4; }));
    EXPECT_EQ(host.journal, QStringList({"listen", "start", "stop", "cancel"}));
    EXPECT_FALSE(service.isRunning());
    sink->success(QByteArray("late"));
    drainEvents();
    EXPECT_TRUE(chunks.empty());

    await(service.stop());
    drainEvents();
    EXPECT_EQ(host.journal.size(), 4) << "a stop while idle asks nothing";
}

TEST_F(SystemAudioFixture, StopSwallowsEveryFailure) {
    startWith(0.6);
    host.stopReply = MethodResult::error("E_STOP", "stuck");
    EXPECT_NO_THROW(await(service.stop()));
    EXPECT_FALSE(service.isRunning());
    ASSERT_TRUE(runUntil([&] { return host.journal.contains("cancel"); }));

    host.stopReply = MethodResult::success();
    startWith(0.6);
    host.removeMethodHandler();
    EXPECT_NO_THROW(await(service.stop()));
    EXPECT_FALSE(service.isRunning());
}

TEST_F(SystemAudioFixture, ARestartUsesTheNewLengthAndCallback) {
    startWith(0.6);
    await(service.stop());
    std::vector<QByteArray> second;
    await(service.start([&](QByteArray c) { second.push_back(c); }, 0.9));
    ASSERT_EQ(host.calls.size(), 3u);
    EXPECT_EQ(host.calls[2].arguments, startArgument(900));
    ASSERT_TRUE(host.hasListener());
    host.sink->success(QByteArray("new"));
    ASSERT_TRUE(runUntil([&] { return second.size() == 1; }));
    EXPECT_TRUE(chunks.empty());
}

TEST_F(SystemAudioFixture, AStopWhileTheStartIsPendingWins) {
    host.holdStartReply = true;
    auto starting = service.start(collect(), 0.6);
    ASSERT_TRUE(runUntil([&] { return bool(host.pendingStartReply); }));
    auto stopping = service.stop();
    ASSERT_TRUE(runUntil([&] { return host.journal.contains("stop"); }));
    host.pendingStartReply(MethodResult::success(true));
    EXPECT_NO_THROW(await(std::move(starting)));
    await(std::move(stopping));
    EXPECT_FALSE(service.isRunning());
    ASSERT_TRUE(runUntil([&] { return host.journal.contains("cancel"); }));
    EXPECT_EQ(host.journal, QStringList({"listen", "start", "stop", "cancel"}));

    host.holdStartReply = false;
    startWith(0.6);  // and the service can start again
    EXPECT_TRUE(service.isRunning());
}
