#include "server/realtime/stt_config.h"

#include <gtest/gtest.h>

using namespace tarvex::server;
using namespace tarvex::server::stt_limits;

namespace {

struct SttCase {
    const char* name;
    const char* json;
    SegmenterConfig expected;
    int adjustments;  // numbers clamped to their range
    int invalid = 0;  // members that are not integers
};

inline void PrintTo(const SttCase& c, std::ostream* os) {
    *os << c.name;
}

class SttConfigReadingTest : public ::testing::TestWithParam<SttCase> {};

}  // namespace

TEST_P(SttConfigReadingTest, HoldsEachNumberToItsRange) {
    const SttConfigReading reading = readSttConfig(nlohmann::json::parse(GetParam().json));
    EXPECT_EQ(reading.config, GetParam().expected);
    EXPECT_EQ(reading.adjustments.size(), GetParam().adjustments)
        << reading.adjustments.join('\n').toStdString();
    EXPECT_EQ(reading.invalid.size(), GetParam().invalid)
        << reading.invalid.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Table, SttConfigReadingTest,
    ::testing::Values(
        SttCase{"absentKeepsTheClientsDefaults", "{}", SegmenterConfig{}, 0},
        SttCase{
            "inRange",
            R"({"stt_min_flush_bytes":0,"stt_max_flush_bytes":1920000,"stt_overlap_bytes":960000,"stt_silence_threshold":32768,"stt_silence_flush_chunks":0,"stt_flush_interval_ms":600000})",
            {0, kMaxSegmentBytes, kMaxSegmentBytes / 2, kMaxSilenceThreshold, 0,
             kMaxFlushIntervalMs},
            0},
        SttCase{
            "everythingTooLarge",
            R"({"stt_min_flush_bytes":9000000000,"stt_max_flush_bytes":9000000000,"stt_overlap_bytes":9000000000,"stt_silence_threshold":9000000000,"stt_silence_flush_chunks":9000000000,"stt_flush_interval_ms":9000000000})",
            {kMaxSegmentBytes, kMaxSegmentBytes, kMaxSegmentBytes / 2, kMaxSilenceThreshold,
             kMaxSilenceFlushChunks, kMaxFlushIntervalMs},
            6},
        SttCase{
            "everythingNegative",
            R"({"stt_min_flush_bytes":-1,"stt_max_flush_bytes":-1,"stt_overlap_bytes":-1,"stt_silence_threshold":-1,"stt_silence_flush_chunks":-1,"stt_flush_interval_ms":-1})",
            {0, kMinSegmentBytes, 0, 0, 0, 0},
            6},
        // The maximum follows a larger minimum, and the overlap that maximum.
        SttCase{"maxBelowMin",
                R"({"stt_min_flush_bytes":100000,"stt_max_flush_bytes":50000})",
                {100000, 100000, 48000, 85, 3, 3000},
                1},
        SttCase{"overlapOverHalfTheMax",
                R"({"stt_max_flush_bytes":64000,"stt_overlap_bytes":63998})",
                {32000, 64000, 32000, 85, 3, 3000},
                1},
        SttCase{
            "notIntegers",
            R"({"stt_min_flush_bytes":1.5,"stt_max_flush_bytes":"9","stt_overlap_bytes":null,"stt_silence_threshold":[1],"stt_silence_flush_chunks":true})",
            SegmenterConfig{}, 0, 5}),
    [](const auto& p) { return std::string(p.param.name); });
