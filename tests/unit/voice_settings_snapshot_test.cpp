#include "app/preferences/voice_settings_snapshot.h"

#include <gtest/gtest.h>

#include <ostream>

namespace tarvex {
// Failure messages show the whole record.
inline void PrintTo(const VoiceSettingsSnapshot& s, std::ostream* os) {
    *os << s.toJsonString().toStdString();
}
}  // namespace tarvex

using namespace tarvex;
using Json = nlohmann::ordered_json;

namespace {

const QString kInterview = QStringLiteral("interview");
const QString kDictation = QStringLiteral("dictation");

VoiceSettingsSnapshot interviewDefaults() {
    return VoiceSettingsSnapshot::defaults(kInterview);
}
VoiceSettingsSnapshot dictationDefaults() {
    return VoiceSettingsSnapshot::defaults(kDictation);
}

}  // namespace

TEST(VoiceSettingsSnapshot, DefaultsDifferOnlyInAgcBetweenModes) {
    EXPECT_EQ(interviewDefaults(),
              VoiceSettingsSnapshot(kInterview, 32000, 160000, 48000, 85, 3, 3000, 0.75, true));
    EXPECT_EQ(dictationDefaults(),
              VoiceSettingsSnapshot(kDictation, 32000, 160000, 48000, 85, 3, 3000, 0.75, false));
    // Only the exact interview mode turns AGC on; the mode text is kept as given.
    const auto odd = VoiceSettingsSnapshot::defaults(QStringLiteral("Interview"));
    EXPECT_EQ(odd.mode(), "Interview");
    EXPECT_FALSE(odd.systemAgcEnabled());
}

struct PresetCase {
    const char* name;
    VoicePreset preset;
    const char* mode;
    VoiceSettingsSnapshot expected;
};
inline void PrintTo(const PresetCase& c, std::ostream* os) {
    *os << c.name;
}

class VoicePresetTable : public ::testing::TestWithParam<PresetCase> {};

TEST_P(VoicePresetTable, BuildsTheRecordForTheMode) {
    const auto& c = GetParam();
    EXPECT_EQ(VoiceSettingsSnapshot::preset(c.preset, QString::fromUtf8(c.mode)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, VoicePresetTable,
    ::testing::Values(
        PresetCase{"fastInterview", VoicePreset::fast, "interview",
                   VoiceSettingsSnapshot(kInterview, 20000, 96000, 24000, 95, 2, 1800, 0.6, true)},
        PresetCase{"fastDictationHasAgcOn", VoicePreset::fast, "dictation",
                   VoiceSettingsSnapshot(kDictation, 20000, 96000, 24000, 95, 2, 1800, 0.6, true)},
        PresetCase{"balancedInterview", VoicePreset::balanced, "interview", interviewDefaults()},
        PresetCase{"balancedDictationFollowsModeAgc", VoicePreset::balanced, "dictation",
                   dictationDefaults()},
        PresetCase{
            "accurateInterviewHasAgcOff", VoicePreset::accurate, "interview",
            VoiceSettingsSnapshot(kInterview, 48000, 224000, 64000, 75, 4, 4200, 0.9, false)},
        PresetCase{
            "accurateDictation", VoicePreset::accurate, "dictation",
            VoiceSettingsSnapshot(kDictation, 48000, 224000, 64000, 75, 4, 4200, 0.9, false)}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(VoicePreset, NamesInIndexOrderAndExactLookup) {
    EXPECT_EQ(static_cast<int>(VoicePreset::fast), 0);
    EXPECT_EQ(static_cast<int>(VoicePreset::accurate), 2);
    EXPECT_EQ(voicePresetName(VoicePreset::fast), "fast");
    EXPECT_EQ(voicePresetName(VoicePreset::balanced), "balanced");
    EXPECT_EQ(voicePresetName(VoicePreset::accurate), "accurate");
    for (VoicePreset p : kAllVoicePresets) EXPECT_EQ(voicePresetFromName(voicePresetName(p)), p);
    EXPECT_EQ(voicePresetFromName("Fast"), std::nullopt);
    EXPECT_EQ(voicePresetFromName(" fast"), std::nullopt);
}

TEST(VoiceSettingsSnapshot, CopyWithReplacesOnlyGivenFieldsAndKeepsTheMode) {
    const auto base = dictationDefaults();
    EXPECT_EQ(base.copyWith({}), base);

    const auto changed = base.copyWith({.maxFlushBytes = 1, .chunkDurationSeconds = 2.5});
    EXPECT_EQ(changed, VoiceSettingsSnapshot(kDictation, 32000, 1, 48000, 85, 3, 3000, 2.5, false));

    const auto all = base.copyWith({.minFlushBytes = -1,
                                    .maxFlushBytes = -2,
                                    .overlapBytes = -3,
                                    .silenceThreshold = -4,
                                    .silenceFlushChunks = -5,
                                    .flushIntervalMs = -6,
                                    .chunkDurationSeconds = -7.5,
                                    .systemAgcEnabled = true});
    EXPECT_EQ(all, VoiceSettingsSnapshot(kDictation, -1, -2, -3, -4, -5, -6, -7.5, true));
    EXPECT_EQ(base, dictationDefaults()) << "the original is untouched";
}

TEST(VoiceSettingsSnapshot, JsonTextOfInterviewDefaultsIsExact) {
    EXPECT_EQ(interviewDefaults().toJsonString(),
              R"({"mode":"interview","minFlushBytes":32000,"maxFlushBytes":160000,)"
              R"("overlapBytes":48000,"silenceThreshold":85,"silenceFlushChunks":3,)"
              R"("flushIntervalMs":3000,"chunkDurationSeconds":0.75,"systemAgcEnabled":true})");
}

TEST(VoiceSettingsSnapshot, JsonKeepsIntegersAndAWholeChunkLengthAsAFloat) {
    const auto s = dictationDefaults().copyWith(
        {.minFlushBytes = 9'000'000'000'000'000'000, .chunkDurationSeconds = 1.0});
    const Json j = s.toJson();
    EXPECT_TRUE(j["minFlushBytes"].is_number_integer());
    EXPECT_TRUE(j["chunkDurationSeconds"].is_number_float());
    const QString text = s.toJsonString();
    EXPECT_TRUE(text.contains(R"("chunkDurationSeconds":1.0,)")) << text.toStdString();
    EXPECT_TRUE(text.contains(R"("minFlushBytes":9000000000000000000,)")) << text.toStdString();
    EXPECT_TRUE(text.endsWith(R"("systemAgcEnabled":false})")) << text.toStdString();
    // Read back, the float stays a float and the record is the same.
    EXPECT_TRUE(Json::parse(text.toStdString())["chunkDurationSeconds"].is_number_float());
    EXPECT_EQ(VoiceSettingsSnapshot::tryParseJson(text), s);
}

TEST(VoiceSettingsSnapshot, EveryPresetSurvivesJsonInBothModes) {
    for (const QString& mode : {kInterview, kDictation}) {
        for (VoicePreset p : kAllVoicePresets) {
            const auto s = VoiceSettingsSnapshot::preset(p, mode);
            EXPECT_EQ(VoiceSettingsSnapshot::tryFromJson(s.toJson()), s);
            EXPECT_EQ(VoiceSettingsSnapshot::tryParseJson(s.toJsonString()), s);
        }
    }
}

struct FromJsonCase {
    const char* name;
    const char* json;
    VoiceSettingsSnapshot expected;
};
inline void PrintTo(const FromJsonCase& c, std::ostream* os) {
    *os << c.name;
}

class VoiceSettingsFromJson : public ::testing::TestWithParam<FromJsonCase> {};

TEST_P(VoiceSettingsFromJson, CoercesMembersOneByOne) {
    const auto& c = GetParam();
    const auto got = VoiceSettingsSnapshot::tryFromJson(Json::parse(c.json));
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, VoiceSettingsFromJson,
    ::testing::Values(
        FromJsonCase{
            "paddedDictationTextNumberIntegerChunkUnknownAgc",
            R"({"mode":" dictation ","minFlushBytes":"40000",)"
            R"("chunkDurationSeconds":1,"systemAgcEnabled":"yes"})",
            dictationDefaults().copyWith({.minFlushBytes = 40000, .chunkDurationSeconds = 1.0})},
        FromJsonCase{"capitalisedModeIsInterview", R"({"mode":"Dictation"})", interviewDefaults()},
        FromJsonCase{"emptyObjectIsInterviewDefaults", "{}", interviewDefaults()},
        FromJsonCase{"nonTextModeIsInterview", R"({"mode":7,"systemAgcEnabled":null})",
                     interviewDefaults()},
        FromJsonCase{"allMembersTaken",
                     R"({"mode":"dictation","minFlushBytes":1,"maxFlushBytes":2,)"
                     R"("overlapBytes":3,"silenceThreshold":4,"silenceFlushChunks":5,)"
                     R"("flushIntervalMs":6,"chunkDurationSeconds":0.125,)"
                     R"("systemAgcEnabled":true,"extra":[1,2]})",
                     VoiceSettingsSnapshot(kDictation, 1, 2, 3, 4, 5, 6, 0.125, true)},
        FromJsonCase{"wholeFloatIsNoInteger",
                     R"({"minFlushBytes":32000.0,"maxFlushBytes":40000.0,)"
                     R"("overlapBytes":"40000.0"})",
                     interviewDefaults()},
        FromJsonCase{"signsAndBlanksInIntegerText",
                     R"({"overlapBytes":" +12 ","silenceThreshold":"-5",)"
                     R"("flushIntervalMs":"\t7\n"})",
                     interviewDefaults().copyWith(
                         {.overlapBytes = 12, .silenceThreshold = -5, .flushIntervalMs = 7})},
        FromJsonCase{"malformedIntegerTextKeepsDefaults",
                     R"({"minFlushBytes":"12abc","maxFlushBytes":"0x10",)"
                     R"("overlapBytes":"+-3","silenceThreshold":"1e3",)"
                     R"("silenceFlushChunks":"","flushIntervalMs":"4 000"})",
                     interviewDefaults()},
        FromJsonCase{
            "integerLimits",
            R"({"minFlushBytes":"9223372036854775807",)"
            R"("maxFlushBytes":"9223372036854775808",)"
            R"("overlapBytes":18446744073709551615,)"
            R"("silenceThreshold":-9223372036854775808})",
            interviewDefaults().copyWith({.minFlushBytes = std::numeric_limits<qint64>::max(),
                                          .silenceThreshold = std::numeric_limits<qint64>::min()})},
        FromJsonCase{"nonNumbersInIntegerFields",
                     R"({"minFlushBytes":true,"maxFlushBytes":null,)"
                     R"("overlapBytes":[1],"silenceThreshold":{"v":1}})",
                     interviewDefaults()},
        FromJsonCase{"chunkDecimalText", R"({"chunkDurationSeconds":" 0.5 "})",
                     interviewDefaults().copyWith({.chunkDurationSeconds = 0.5})},
        FromJsonCase{"chunkExponentText", R"({"chunkDurationSeconds":"7.5e-1"})",
                     interviewDefaults().copyWith({.chunkDurationSeconds = 0.75})},
        FromJsonCase{"chunkSignedIntegerText", R"({"chunkDurationSeconds":"-2"})",
                     interviewDefaults().copyWith({.chunkDurationSeconds = -2.0})},
        FromJsonCase{"chunkExponentNumber", R"({"chunkDurationSeconds":1e2})",
                     interviewDefaults().copyWith({.chunkDurationSeconds = 100.0})},
        FromJsonCase{"chunkNotNumbers", R"({"mode":"dictation","chunkDurationSeconds":"nan"})",
                     dictationDefaults()},
        FromJsonCase{"chunkInfinityText", R"({"chunkDurationSeconds":"inf"})", interviewDefaults()},
        FromJsonCase{"chunkOutOfRangeText", R"({"chunkDurationSeconds":"1e999"})",
                     interviewDefaults()},
        FromJsonCase{"chunkTrailingGarbage", R"({"chunkDurationSeconds":"0.5s"})",
                     interviewDefaults()},
        FromJsonCase{"chunkBoolean", R"({"chunkDurationSeconds":false})", interviewDefaults()},
        FromJsonCase{"agcFalseText", R"({"systemAgcEnabled":"false"})",
                     interviewDefaults().copyWith({.systemAgcEnabled = false})},
        FromJsonCase{"agcTrueTextInDictation", R"({"mode":"dictation","systemAgcEnabled":"true"})",
                     dictationDefaults().copyWith({.systemAgcEnabled = true})},
        FromJsonCase{"agcTextMustBeExact", R"({"systemAgcEnabled":" false"})", interviewDefaults()},
        FromJsonCase{"agcPaddedTrueKeepsDictationDefault",
                     R"({"mode":"dictation","systemAgcEnabled":"true "})", dictationDefaults()},
        FromJsonCase{"agcNumberKeepsDefault", R"({"mode":"dictation","systemAgcEnabled":1})",
                     dictationDefaults()}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(VoiceSettingsSnapshot, FromJsonNeedsAnObject) {
    for (const char* text : {"[]", R"(["interview"])", R"("interview")", "0", "null", "true"})
        EXPECT_EQ(VoiceSettingsSnapshot::tryFromJson(Json::parse(text)), std::nullopt) << text;
}

TEST(VoiceSettingsSnapshot, ParseJsonGivesNothingForUndecodableText) {
    for (const char* text :
         {"", "   ", "{", R"({"mode":"dictation",})", "not json", "[1,2]", "{} {}", "\xff{}"})
        EXPECT_EQ(VoiceSettingsSnapshot::tryParseJson(QString::fromUtf8(text)), std::nullopt)
            << text;
    EXPECT_EQ(VoiceSettingsSnapshot::tryParseJson(QStringLiteral(" {\"mode\":\"dictation\"}\n")),
              dictationDefaults());
}

TEST(VoiceSettingsSnapshot, DeeplyNestedMembersFallBackWithoutRecursing) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // As text: refused before it is parsed.
    EXPECT_EQ(VoiceSettingsSnapshot::tryParseJson(
                  QString::fromStdString(R"({"mode":"dictation","minFlushBytes":)" + deep + "}")),
              std::nullopt);
    // As a value (parsed by someone else): the nested member falls back to its default. (Its
    // object holds one more member only: a reallocating ordered_json copies members, recursing.)
    const Json value = Json::parse(R"({"mode":"dictation","minFlushBytes":)" + deep + "}");
    EXPECT_EQ(VoiceSettingsSnapshot::tryFromJson(value), dictationDefaults());
}

struct LegacyCase {
    const char* name;
    VoiceSettingsSnapshot stored;
    std::optional<VoiceSettingsSnapshot> upgraded;
};
inline void PrintTo(const LegacyCase& c, std::ostream* os) {
    *os << c.name;
}

class VoiceSettingsLegacy : public ::testing::TestWithParam<LegacyCase> {};

TEST_P(VoiceSettingsLegacy, UpgradesOnlyExactEarlierSets) {
    const auto& c = GetParam();
    EXPECT_EQ(VoiceSettingsSnapshot::migrateLegacySnapshot(c.stored), c.upgraded);
}

namespace {

VoiceSettingsSnapshot earlierDefault(const QString& mode, bool agc, double chunk = 0.6) {
    return VoiceSettingsSnapshot(mode, 16000, 64000, 12000, 120, 1, 1500, chunk, agc);
}
VoiceSettingsSnapshot earlierFast(const QString& mode, bool agc = true) {
    return VoiceSettingsSnapshot(mode, 12000, 48000, 10000, 130, 1, 900, 0.45, agc);
}
VoiceSettingsSnapshot earlierAccurate(const QString& mode, bool agc = false) {
    return VoiceSettingsSnapshot(mode, 24000, 96000, 16000, 110, 2, 2500, 0.7, agc);
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Table, VoiceSettingsLegacy,
    ::testing::Values(
        LegacyCase{"earlierDefaultInterview", earlierDefault(kInterview, true),
                   interviewDefaults()},
        LegacyCase{"earlierDefaultAgcOffStaysForInterview", earlierDefault(kInterview, false),
                   std::nullopt},
        LegacyCase{"earlierDefaultAgcOffUpgradesDictation", earlierDefault(kDictation, false),
                   dictationDefaults()},
        LegacyCase{"earlierDefaultAgcOnStaysForDictation", earlierDefault(kDictation, true),
                   std::nullopt},
        LegacyCase{"otherModeCountsAsDictation", earlierDefault("meeting", false),
                   VoiceSettingsSnapshot::defaults("meeting")},
        LegacyCase{"chunkJustAbove", earlierDefault(kInterview, true, 0.6005), interviewDefaults()},
        LegacyCase{"chunkJustBelow", earlierDefault(kDictation, false, 0.5991),
                   dictationDefaults()},
        LegacyCase{"chunkTooFar", earlierDefault(kInterview, true, 0.602), std::nullopt},
        LegacyCase{"earlierFastInterview", earlierFast(kInterview),
                   VoiceSettingsSnapshot::preset(VoicePreset::fast, kInterview)},
        LegacyCase{"earlierFastDictation", earlierFast(kDictation),
                   VoiceSettingsSnapshot::preset(VoicePreset::fast, kDictation)},
        LegacyCase{"earlierFastNeedsAgc", earlierFast(kInterview, false), std::nullopt},
        LegacyCase{"earlierAccurateInterview", earlierAccurate(kInterview),
                   VoiceSettingsSnapshot::preset(VoicePreset::accurate, kInterview)},
        LegacyCase{"earlierAccurateDictation", earlierAccurate(kDictation),
                   VoiceSettingsSnapshot::preset(VoicePreset::accurate, kDictation)},
        LegacyCase{"earlierAccurateNeedsAgcOff", earlierAccurate(kDictation, true), std::nullopt},
        LegacyCase{"oneIntegerDiffers", earlierFast(kInterview).copyWith({.silenceFlushChunks = 2}),
                   std::nullopt},
        LegacyCase{"currentDefaultsStay", interviewDefaults(), std::nullopt},
        LegacyCase{"currentFastStays", VoiceSettingsSnapshot::preset(VoicePreset::fast, kDictation),
                   std::nullopt}),
    [](const auto& p) { return std::string(p.param.name); });
