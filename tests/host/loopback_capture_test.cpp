// The loopback capture's life: start, stop, restarts and failures of its device.
#include "host/loopback/tarvex_loopback_capture.h"
#include "tests/support/scripted_loopback_device.h"

#include <gtest/gtest.h>

#include <future>
#include <new>

using namespace tarvex::host;
using tarvex::test::CaptureLog;
using tarvex::test::ScriptedLoopback;
using tarvex::test::ScriptedRun;
using tarvex::test::ScriptedStep;

namespace {

LoopbackFormat mono16k() {
    return {16000, 1, true, 32};
}

// `frames` frames of a constant level at 16 kHz mono, one packet.
ScriptedStep level(float value, std::size_t frames) {
    return ScriptedStep::floatFrames(std::vector<float>(frames, value), 1);
}

struct CaptureFixture : ::testing::Test {
    std::shared_ptr<ScriptedLoopback> script = std::make_shared<ScriptedLoopback>();
    TarvexLoopbackCapture capture{script->factory()};
};

}  // namespace

TEST_F(CaptureFixture, StopWhileIdleReturnsAndStartsNothing) {
    capture.stop();
    EXPECT_FALSE(capture.isRunning());
    EXPECT_EQ(script->devicesMade(), 0u);
}

TEST_F(CaptureFixture, DeviceIsOpenedAndClosedOnTheCaptureThread) {
    CaptureLog log;
    ASSERT_TRUE(capture.start(80, log.chunks(), log.errors()));
    EXPECT_TRUE(capture.isRunning());
    ASSERT_TRUE(script->waitUntilDrained(0));
    capture.stop();
    EXPECT_FALSE(capture.isRunning());
    const auto r = script->record(0);
    EXPECT_TRUE(r.opened && r.started && r.closed);
    EXPECT_NE(r.openThread, std::this_thread::get_id());
    EXPECT_EQ(r.closeThread, r.openThread);
    EXPECT_TRUE(log.errorList().empty());
}

TEST_F(CaptureFixture, EveryPacketIsReleasedWithTheFrameCountRead) {
    script->addRun(
        {mono16k(),
         {},
         {},
         {level(0.1f, 300), ScriptedStep::silence(7, 4), ScriptedStep::idle(), level(0.1f, 5)},
         false});
    CaptureLog log;
    ASSERT_TRUE(capture.start(80, log.chunks(), log.errors()));
    ASSERT_TRUE(script->waitUntilDrained(0));
    capture.stop();
    EXPECT_EQ(script->record(0).released, (std::vector<std::uint32_t>{300, 7, 5}));
}

TEST_F(CaptureFixture, StartWhileRunningKeepsTheRunsChunkLengthAndCallbacks) {
    // The packets wait behind the gate until the second start has been answered.
    script->addRun({mono16k(), {}, {}, {ScriptedStep::gate(), level(0.5f, 2 * 1280 + 1)}, false});
    CaptureLog first, second;
    ASSERT_TRUE(capture.start(80, first.chunks(), first.errors()));
    ASSERT_TRUE(script->waitUntilAtGate(0));
    EXPECT_TRUE(capture.start(2000, second.chunks(), second.errors()));
    script->openGate();
    ASSERT_TRUE(script->waitUntilDrained(0));
    capture.stop();
    EXPECT_EQ(script->devicesMade(), 1u);
    const auto chunks = first.chunkList();
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0].size(), 2560u);
    EXPECT_TRUE(second.chunkList().empty());
}

TEST_F(CaptureFixture, StopInterruptsAPollThatBlocks) {
    ScriptedRun run{mono16k(), {}, {}, {level(0.5f, 100)}, true};
    script->addRun(run);
    CaptureLog log;
    ASSERT_TRUE(capture.start(80, log.chunks(), log.errors()));
    ASSERT_TRUE(script->waitUntilBlocked(0));
    // The poll only returns when the capture interrupts the device; a stop that just
    // cleared its flag and joined would wait forever.
    auto stopped = std::async(std::launch::async, [&] { capture.stop(); });
    const bool returned = stopped.wait_for(ScriptedLoopback::kGuard) == std::future_status::ready;
    if (!returned) script->releaseAll();
    stopped.wait();
    ASSERT_TRUE(returned) << "stop did not interrupt the blocked poll";
    const auto r = script->record(0);
    EXPECT_EQ(r.interrupts, 1);
    EXPECT_TRUE(r.closed);
    EXPECT_EQ(r.pollsAfterDrain, 1) << "no poll after the stop";
    EXPECT_FALSE(capture.isRunning());
}

TEST_F(CaptureFixture, StopDuringTheIdlePauseEndsTheRun) {
    CaptureLog log;
    ASSERT_TRUE(capture.start(80, log.chunks(), log.errors()));
    ASSERT_TRUE(script->waitUntilPolledIdle(0, 3));
    capture.stop();
    // Stop returns only after the run has released its device.
    EXPECT_TRUE(script->record(0).closed);
    EXPECT_FALSE(capture.isRunning());
}

TEST_F(CaptureFixture, DestructionStopsTheRun) {
    auto own = std::make_shared<ScriptedLoopback>();
    {
        TarvexLoopbackCapture local(own->factory());
        CaptureLog log;
        ASSERT_TRUE(local.start(80, log.chunks(), log.errors()));
        ASSERT_TRUE(own->waitUntilPolledIdle(0, 1));
    }
    EXPECT_TRUE(own->record(0).closed);
}

TEST_F(CaptureFixture, ANewRunDiscardsWhatThePreviousRunLeftOver) {
    // Less than a chunk at 0.5, then a stop; the next run must start from empty buffers.
    script->addRun({mono16k(), {}, {}, {level(0.5f, 1000)}, false});
    script->addRun({mono16k(), {}, {}, {level(0.25f, 1281)}, false});
    CaptureLog first, second;
    ASSERT_TRUE(capture.start(80, first.chunks(), first.errors()));
    ASSERT_TRUE(script->waitUntilDrained(0));
    capture.stop();
    ASSERT_TRUE(capture.start(80, second.chunks(), second.errors()));
    ASSERT_TRUE(script->waitUntilDrained(1));
    capture.stop();
    EXPECT_TRUE(first.chunkList().empty());
    const auto samples = second.samples();
    ASSERT_EQ(samples.size(), 1280u);
    for (std::int16_t s : samples) ASSERT_EQ(s, 8191);
}

TEST_F(CaptureFixture, FailedThreadStartReportsAndLeavesTheCaptureStartable) {
    int calls = 0;
    TarvexLoopbackCapture flaky([&, factory = script->factory()]() {
        if (++calls == 1) throw std::bad_alloc();
        return factory();
    });
    CaptureLog log;
    EXPECT_FALSE(flaky.start(80, log.chunks(), log.errors()));
    EXPECT_FALSE(flaky.isRunning());
    EXPECT_EQ(log.errorList(), std::vector<std::string>{"Failed to start capture thread"});
    EXPECT_TRUE(flaky.start(80, log.chunks(), log.errors()));
    EXPECT_TRUE(script->waitUntilPolledIdle(0, 1));
    flaky.stop();
}

// ---- Failures of the device ----

struct FailureCase {
    const char* name;
    ScriptedRun run;
    std::string message;
    bool stillMarkedRunning;  // set-up and top-of-loop failures leave the flag set
    bool streamStarted;
};

class DeviceFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(DeviceFailure, EndsTheRunWithItsMessageAndStopThenStartRunsAFreshOne) {
    const FailureCase& c = GetParam();
    auto script = std::make_shared<ScriptedLoopback>();
    script->addRun(c.run);
    script->addRun({mono16k(), {}, {}, {level(0.25f, 1281)}, false});
    TarvexLoopbackCapture capture(script->factory());
    CaptureLog failed;
    ASSERT_TRUE(capture.start(80, failed.chunks(), failed.errors()));
    ASSERT_TRUE(script->waitUntilClosed(0));
    EXPECT_EQ(failed.errorList(), std::vector<std::string>{c.message});
    EXPECT_EQ(capture.isRunning(), c.stillMarkedRunning);
    EXPECT_EQ(script->record(0).started, c.streamStarted);

    CaptureLog fresh;
    if (c.stillMarkedRunning) {
        // Nothing captures until a stop, but the start still answers true.
        EXPECT_TRUE(capture.start(80, fresh.chunks(), fresh.errors()));
        EXPECT_EQ(script->devicesMade(), 1u);
    }
    capture.stop();
    ASSERT_TRUE(capture.start(80, fresh.chunks(), fresh.errors()));
    ASSERT_TRUE(script->waitUntilDrained(1));
    capture.stop();
    EXPECT_EQ(script->devicesMade(), 2u);
    EXPECT_EQ(fresh.samples(), std::vector<std::int16_t>(1280, 8191));
    EXPECT_TRUE(fresh.errorList().empty());
    EXPECT_EQ(failed.errorList().size(), 1u) << "the failed run's callbacks are not reused";
}

TEST_F(CaptureFixture, AfterAReadFailureStartAloneRunsAFreshThread) {
    script->addRun({mono16k(), {}, {}, {level(0.5f, 10), ScriptedStep::readFailure()}, false});
    script->addRun({mono16k(), {}, {}, {level(0.25f, 1281)}, false});
    CaptureLog failed, fresh;
    ASSERT_TRUE(capture.start(80, failed.chunks(), failed.errors()));
    ASSERT_TRUE(script->waitUntilClosed(0));
    EXPECT_FALSE(capture.isRunning());
    ASSERT_TRUE(capture.start(80, fresh.chunks(), fresh.errors()));
    ASSERT_TRUE(script->waitUntilDrained(1));
    capture.stop();
    EXPECT_EQ(fresh.samples(), std::vector<std::int16_t>(1280, 8191));
    EXPECT_EQ(failed.errorList(), std::vector<std::string>{"WASAPI: GetBuffer failed"});
}

namespace {

ScriptedRun openFails(const char* message) {
    ScriptedRun r{mono16k(), {}, {}, {}, false};
    r.openError = std::string(message);
    return r;
}
ScriptedRun startFails(const char* message) {
    ScriptedRun r{mono16k(), {}, {}, {}, false};
    r.startError = std::string(message);
    return r;
}
ScriptedRun withFormat(bool isFloat, int bits) {
    return {{48000, 2, isFloat, bits}, {}, {}, {}, false};
}
ScriptedRun withSteps(std::vector<ScriptedStep> steps) {
    return {mono16k(), {}, {}, std::move(steps), false};
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Failures, DeviceFailure,
    ::testing::Values(
        FailureCase{"noEnumerator", openFails("WASAPI: failed to create MMDeviceEnumerator"),
                    "WASAPI: failed to create MMDeviceEnumerator", true, false},
        FailureCase{"noOutputDevice", openFails("WASAPI: failed to get default output device"),
                    "WASAPI: failed to get default output device", true, false},
        FailureCase{"pcm24", withFormat(false, 24), "WASAPI: unsupported PCM bit depth", true,
                    false},
        FailureCase{"pcm32", withFormat(false, 32), "WASAPI: unsupported PCM bit depth", true,
                    false},
        FailureCase{"float64", withFormat(true, 64), "WASAPI: unsupported float bit depth", true,
                    false},
        FailureCase{"float16", withFormat(true, 16), "WASAPI: unsupported float bit depth", true,
                    false},
        FailureCase{"initialize", startFails("WASAPI: Initialize(loopback) failed"),
                    "WASAPI: Initialize(loopback) failed", true, true},
        FailureCase{"pollAtTop",
                    withSteps({level(0.5f, 10), ScriptedStep::idle(), ScriptedStep::pollFailure()}),
                    "WASAPI: GetNextPacketSize failed", true, true},
        FailureCase{"pollAfterPacket", withSteps({level(0.5f, 10), ScriptedStep::pollFailure()}),
                    "WASAPI: GetNextPacketSize failed (inner)", false, true},
        FailureCase{"read", withSteps({level(0.5f, 10), ScriptedStep::readFailure()}),
                    "WASAPI: GetBuffer failed", false, true}),
    [](const auto& p) { return std::string(p.param.name); });
