#include "app/audio/mic_capture_service.h"
#include "app/support/state_error.h"
#include "tests/support/await.h"
#include "tests/support/fake_microphone_recorder.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tarvex;
using tarvex::test::await;
using tarvex::test::drainEvents;
using tarvex::test::FakeMicrophoneRecorder;
using tarvex::test::runUntil;

namespace {

VoiceSettingsSnapshot withChunk(double seconds) {
    return VoiceSettingsSnapshot::defaults(VoiceSettingsSnapshot::kDictationMode)
        .copyWith(VoiceSettingsChanges{.chunkDurationSeconds = seconds});
}

// Bytes whose position can be read back from their value.
QByteArray audio(int size, int offset = 0) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>((offset + i) * 7 % 251);
    return bytes;
}

struct MicFixture : ::testing::Test {
    MicFixture() {
        auto fake = std::make_unique<FakeMicrophoneRecorder>();
        recorder = fake.get();
        service = std::make_unique<MicCaptureService>(
            std::move(fake), [this](std::exception_ptr e) { uncaught.push_back(e); });
    }
    MicCaptureService::ChunkCallback collect() {
        return [this](QByteArray chunk) { chunks.push_back(chunk); };
    }
    void startWith(double seconds) { await(service->start(collect(), withChunk(seconds))); }

    FakeMicrophoneRecorder* recorder = nullptr;
    std::vector<std::exception_ptr> uncaught;
    std::unique_ptr<MicCaptureService> service;
    std::vector<QByteArray> chunks;
};

}  // namespace

struct ChunkSizeCase {
    double seconds;
    std::optional<qint64> bytes;
};

class MicChunkSize : public ::testing::TestWithParam<ChunkSizeCase> {};

TEST_P(MicChunkSize, IsTheRoundedSampleCountTimesTwo) {
    EXPECT_EQ(MicCaptureService::chunkSizeBytes(GetParam().seconds), GetParam().bytes)
        << GetParam().seconds << " s";
}

INSTANTIATE_TEST_SUITE_P(
    Durations, MicChunkSize,
    ::testing::Values(ChunkSizeCase{0.25, 8000}, ChunkSizeCase{0.35, 11200},
                      ChunkSizeCase{0.5, 16000}, ChunkSizeCase{0.6, 19200},
                      ChunkSizeCase{0.75, 24000}, ChunkSizeCase{0.9, 28800},
                      ChunkSizeCase{1.2, 38400}, ChunkSizeCase{0.00004, 2},  // 0.64 samples -> 1
                      ChunkSizeCase{0.00002, std::nullopt},                  // 0.32 samples -> 0
                      ChunkSizeCase{0, std::nullopt}, ChunkSizeCase{-0.5, std::nullopt},
                      ChunkSizeCase{3601, std::nullopt},
                      ChunkSizeCase{std::numeric_limits<double>::quiet_NaN(), std::nullopt},
                      ChunkSizeCase{std::numeric_limits<double>::infinity(), std::nullopt}));

struct BlockCase {
    const char* name;
    double seconds;
    std::vector<int> blocks;
    // How many chunks exist after each block.
    std::vector<size_t> chunksAfter;
    qint64 leftOver;
};

class MicBlocks : public MicFixture, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(MicBlocks, BecomeEqualChunksOfTheSignalInOrder) {
    const BlockCase& c = GetParam();
    startWith(c.seconds);
    const qint64 chunkSize = *MicCaptureService::chunkSizeBytes(c.seconds);
    QByteArray signal;
    for (size_t i = 0; i < c.blocks.size(); ++i) {
        const QByteArray block = audio(c.blocks[i], int(signal.size()));
        signal += block;
        ASSERT_TRUE(recorder->push(block));
        // Delivered inside the block's handling, not later.
        EXPECT_EQ(chunks.size(), c.chunksAfter[i]) << "after block " << i;
    }
    QByteArray delivered;
    for (const QByteArray& chunk : chunks) {
        EXPECT_EQ(chunk.size(), chunkSize);
        delivered += chunk;
    }
    EXPECT_EQ(delivered, signal.left(delivered.size()));
    EXPECT_EQ(service->queuedBytes(), c.leftOver);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, MicBlocks,
    ::testing::Values(BlockCase{"TenThenTwentyThousand", 0.75, {10000, 20000}, {0, 1}, 6000},
                      BlockCase{"OneBlockOfTwoChunks", 0.75, {50000}, {2}, 2000},
                      BlockCase{"HalfSecond", 0.5, {15999, 1}, {0, 1}, 0},
                      BlockCase{"ByteByByteToAChunk", 0.35, {11199, 1, 11200, 5}, {0, 1, 2, 2}, 5},
                      BlockCase{"EmptyBlocksChangeNothing", 0.75, {0, 23999, 0}, {0, 0, 0}, 23999}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(MicFixture, StartsTheRecorderWithTheFixedConfiguration) {
    startWith(0.6);
    EXPECT_TRUE(service->isRunning());
    EXPECT_EQ(recorder->permissionQueries, 1);
    ASSERT_EQ(recorder->starts.size(), 1u);
    const RecordingConfig& config = recorder->starts[0];
    EXPECT_EQ(config.encoding, AudioEncoding::pcm16bits);
    EXPECT_EQ(config.sampleRate, 16000);
    EXPECT_EQ(config.numChannels, 1);
    EXPECT_EQ(config.bitRate, 256000);
    EXPECT_FALSE(config.autoGain);
    EXPECT_FALSE(config.echoCancel);
    EXPECT_FALSE(config.noiseSuppress);
    EXPECT_TRUE(recorder->listening());
}

TEST_F(MicFixture, StopDiscardsThePartialChunkAndTheNextRunStartsEmpty) {
    startWith(0.75);
    recorder->push(audio(10000));
    recorder->push(audio(20000));
    ASSERT_EQ(chunks.size(), 1u);
    ASSERT_EQ(service->queuedBytes(), 6000);
    const auto inFlight = recorder->handlers.onData;

    await(service->stop());
    EXPECT_FALSE(service->isRunning());
    EXPECT_EQ(service->queuedBytes(), 0);
    EXPECT_EQ(recorder->stops, 1);
    EXPECT_FALSE(recorder->listening());
    inFlight(audio(30000));  // a block that was already on its way
    EXPECT_EQ(chunks.size(), 1u);
    EXPECT_EQ(service->queuedBytes(), 0);

    startWith(0.75);
    const QByteArray fresh = audio(24000, 5000);
    recorder->push(fresh.left(18000));
    EXPECT_EQ(chunks.size(), 1u) << "the 6 000 old bytes must not fill the new chunk";
    recorder->push(fresh.mid(18000));
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[1], fresh);
}

TEST_F(MicFixture, ASecondStartWhileRunningKeepsTheFirstCallbackAndLength) {
    startWith(0.75);
    std::vector<QByteArray> second;
    await(service->start([&](QByteArray chunk) { second.push_back(chunk); }, withChunk(0.5)));
    EXPECT_EQ(recorder->permissionQueries, 1);
    EXPECT_EQ(recorder->starts.size(), 1u);

    recorder->push(audio(24000));
    EXPECT_TRUE(second.empty());
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks[0].size(), 24000);
}

TEST_F(MicFixture, StopWhileIdleDoesNotTouchTheRecorder) {
    await(service->stop());
    startWith(0.5);
    await(service->stop());
    await(service->stop());
    EXPECT_EQ(recorder->stops, 1);
}

TEST_F(MicFixture, RefusedPermissionStartsNothing) {
    recorder->permission = false;
    try {
        startWith(0.75);
        FAIL() << "expected a StateError";
    } catch (const StateError& e) {
        EXPECT_STREQ(e.what(), "Microphone permission not granted");
    }
    EXPECT_FALSE(service->isRunning());
    EXPECT_TRUE(recorder->starts.empty());
    EXPECT_FALSE(recorder->listening());

    recorder->permission = true;
    startWith(0.75);
    EXPECT_TRUE(service->isRunning());
}

TEST_F(MicFixture, ARecorderThatCannotStartFailsTheStartWithItsOwnError) {
    recorder->startError = std::make_exception_ptr(MicrophoneError("device busy"));
    try {
        startWith(0.75);
        FAIL() << "expected the recorder's error";
    } catch (const MicrophoneError& e) {
        EXPECT_STREQ(e.what(), "device busy");
    }
    EXPECT_FALSE(service->isRunning());
    EXPECT_FALSE(recorder->listening());

    recorder->startError = nullptr;
    startWith(0.75);
    EXPECT_TRUE(service->isRunning());
}

TEST_F(MicFixture, AChunkDurationWithoutAWholeSampleIsRefused) {
    EXPECT_THROW(startWith(0), StateError);
    EXPECT_THROW(startWith(std::nan("")), StateError);
    EXPECT_TRUE(recorder->starts.empty());
    EXPECT_FALSE(service->isRunning());
    startWith(0.25);  // nothing was left half-started
    EXPECT_TRUE(service->isRunning());
}

TEST_F(MicFixture, AStreamErrorStopsEverythingAndIsRaisedAgainUnawaited) {
    startWith(0.75);
    recorder->push(audio(6000));
    const auto error = std::make_exception_ptr(MicrophoneError("device unplugged"));
    ASSERT_TRUE(recorder->fail(error));

    ASSERT_TRUE(runUntil([&] { return !uncaught.empty(); }));
    ASSERT_EQ(uncaught.size(), 1u);
    EXPECT_EQ(uncaught[0], error) << "the same error, not a copy or a new one";
    EXPECT_FALSE(service->isRunning());
    EXPECT_EQ(recorder->stops, 1);
    EXPECT_EQ(service->queuedBytes(), 0);
    EXPECT_FALSE(recorder->listening());
    EXPECT_FALSE(recorder->push(audio(30000)));
    EXPECT_TRUE(chunks.empty());

    startWith(0.75);  // capture can be started again
    recorder->push(audio(24000));
    EXPECT_EQ(chunks.size(), 1u);
}

TEST_F(MicFixture, AStreamErrorGoesToTheCallbackOfItsRunOnceCaptureHasStopped) {
    struct Report {
        std::exception_ptr error;
        bool runningThen = true;
        int stopsThen = 0;
    };
    std::vector<Report> reports;
    await(service->start(collect(), withChunk(0.75), [&](std::exception_ptr e) {
        reports.push_back({e, service->isRunning(), recorder->stops});
    }));
    const auto error = std::make_exception_ptr(MicrophoneError("device unplugged"));
    ASSERT_TRUE(recorder->fail(error));

    ASSERT_TRUE(runUntil([&] { return !reports.empty(); }));
    drainEvents();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].error, error);
    EXPECT_FALSE(reports[0].runningThen) << "reported only after the capture has stopped";
    EXPECT_EQ(reports[0].stopsThen, 1);
    EXPECT_TRUE(uncaught.empty()) << "a run's own callback takes the error";

    // The callback belongs to that run: a run started without one leaves errors uncaught.
    startWith(0.75);
    ASSERT_TRUE(recorder->fail(std::make_exception_ptr(MicrophoneError("again"))));
    ASSERT_TRUE(runUntil([&] { return !uncaught.empty(); }));
    EXPECT_EQ(reports.size(), 1u);
}

TEST(MicCaptureService, LogsAStreamErrorWhenNobodyTakesIt) {
    auto fake = std::make_unique<FakeMicrophoneRecorder>();
    FakeMicrophoneRecorder* recorder = fake.get();
    MicCaptureService service(std::move(fake));
    await(service.start([](QByteArray) {}, withChunk(0.5)));
    test::LogCapture log;
    recorder->fail(std::make_exception_ptr(MicrophoneError("device unplugged")));
    EXPECT_TRUE(runUntil([&] { return log.contains("device unplugged"); }));
    EXPECT_TRUE(log.contains("[mic_capture] stream error: device unplugged"));
}

TEST_F(MicFixture, AStopWhilePermissionIsPendingWins) {
    recorder->holdPermission = true;
    auto starting = service->start(collect(), withChunk(0.75));
    drainEvents();
    await(service->stop());
    recorder->releasePermission();
    await(std::move(starting));
    EXPECT_FALSE(service->isRunning());
    EXPECT_TRUE(recorder->starts.empty());
    EXPECT_FALSE(recorder->listening());
}

TEST_F(MicFixture, AStopWhileTheRecorderStartsTurnsItOffAgain) {
    recorder->holdStart = true;
    auto starting = service->start(collect(), withChunk(0.75));
    ASSERT_TRUE(runUntil([&] { return !recorder->starts.empty(); }));
    // A start meanwhile is the same start.
    await(service->start(collect(), withChunk(0.5)));
    EXPECT_EQ(recorder->starts.size(), 1u);
    await(service->stop());
    recorder->releaseStart();
    await(std::move(starting));
    EXPECT_FALSE(service->isRunning());
    EXPECT_FALSE(recorder->recording);
    EXPECT_EQ(recorder->stops, 1);
    EXPECT_FALSE(recorder->listening());

    recorder->holdStart = false;
    startWith(0.75);
    EXPECT_TRUE(service->isRunning());
}

TEST_F(MicFixture, ACallbackThatStopsCaptureGetsNoFurtherChunks) {
    await(service->start(
        [this](QByteArray chunk) {
            chunks.push_back(chunk);
            auto stopping = service->stop();  // what a session object does on its own
        },
        withChunk(0.75)));
    recorder->push(audio(75000));
    EXPECT_EQ(chunks.size(), 1u);
    EXPECT_FALSE(service->isRunning());
    EXPECT_EQ(service->queuedBytes(), 0);
    EXPECT_EQ(recorder->stops, 1);
}
