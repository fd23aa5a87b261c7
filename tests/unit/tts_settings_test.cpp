#include "app/platform/preferences/preferences_store.h"
#include "app/preferences/tts_settings_snapshot.h"
#include "app/preferences/tts_settings_store.h"
#include "tests/support/await.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <limits>
#include <ostream>

namespace tarvex {
// Failure messages show the whole record.
inline void PrintTo(const TtsSettingsSnapshot& s, std::ostream* os) {
    *os << s.toJson().dump();
}
}  // namespace tarvex

using namespace tarvex;
using tarvex::test::await;
using Json = nlohmann::ordered_json;

namespace {

struct GenderCase {
    const char* text;
    TtsGender expected;
};

class TtsGenderFromRaw : public ::testing::TestWithParam<GenderCase> {};

TEST_P(TtsGenderFromRaw, OnlyMaleAfterTrimAndLowerCaseIsMale) {
    EXPECT_EQ(ttsGenderFromRaw(QString::fromUtf8(GetParam().text)), GetParam().expected)
        << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TtsGenderFromRaw,
    ::testing::Values(GenderCase{"male", TtsGender::male}, GenderCase{"  MALE \t", TtsGender::male},
                      GenderCase{"Male", TtsGender::male}, GenderCase{"man", TtsGender::female},
                      GenderCase{"males", TtsGender::female}, GenderCase{"m", TtsGender::female},
                      GenderCase{"female", TtsGender::female}, GenderCase{"", TtsGender::female}));

TEST(TtsSettingsSnapshot, DefaultsAndTheirJsonFormInFieldOrder) {
    const TtsSettingsSnapshot d;
    EXPECT_EQ(
        d.toJson().dump(),
        R"({"enabled":false,"gender":"female","maleVoiceId":"","femaleVoiceId":"","rate":0.5,"volume":1.0})");
}

TEST(TtsSettingsSnapshot, CopyWithReplacesOnlyTheGivenFields) {
    const TtsSettingsSnapshot base(true, TtsGender::male, "M|en", "F|en", 0.7, 0.3);
    const TtsSettingsSnapshot changed = base.copyWith({.femaleVoiceId = QString("Anna|ru-RU")});
    EXPECT_EQ(changed, TtsSettingsSnapshot(true, TtsGender::male, "M|en", "Anna|ru-RU", 0.7, 0.3));
    EXPECT_EQ(base.voiceIdFor(TtsGender::male), "M|en");
    EXPECT_EQ(base.voiceIdFor(TtsGender::female), "F|en");
}

TEST(TtsSettingsSnapshot, ClampKeepsRateAndVolumeInRangeAndRejectsNaN) {
    EXPECT_EQ(TtsSettingsSnapshot::clampRate(3.0), 1.2);
    EXPECT_EQ(TtsSettingsSnapshot::clampRate(0.0), 0.2);
    EXPECT_EQ(TtsSettingsSnapshot::clampRate(0.9), 0.9);
    EXPECT_EQ(TtsSettingsSnapshot::clampRate(std::numeric_limits<double>::infinity()), 1.2);
    EXPECT_EQ(TtsSettingsSnapshot::clampRate(std::numeric_limits<double>::quiet_NaN()), 0.5);
    EXPECT_EQ(TtsSettingsSnapshot::clampVolume(-1), 0.0);
    EXPECT_EQ(TtsSettingsSnapshot::clampVolume(1.5), 1.0);
    EXPECT_EQ(TtsSettingsSnapshot::clampVolume(std::numeric_limits<double>::quiet_NaN()), 1.0);
}

TEST(TtsSettingsSnapshot, TryFromJsonToleratesWrongKindsMemberByMember) {
    EXPECT_EQ(TtsSettingsSnapshot::tryFromJson(Json::array()), std::nullopt);
    EXPECT_EQ(TtsSettingsSnapshot::tryFromJson(Json("text")), std::nullopt);

    const auto round = TtsSettingsSnapshot::tryFromJson(
        TtsSettingsSnapshot(true, TtsGender::male, "A|x", "B|y", 0.9, 0.4).toJson());
    EXPECT_EQ(round, TtsSettingsSnapshot(true, TtsGender::male, "A|x", "B|y", 0.9, 0.4));

    const auto odd = TtsSettingsSnapshot::tryFromJson(Json::parse(
        R"({"enabled":"true","gender":" MALE ","maleVoiceId":5,"rate":3,"volume":"loud"})"));
    ASSERT_TRUE(odd.has_value());
    EXPECT_EQ(*odd, TtsSettingsSnapshot(false, TtsGender::male, "", "", 1.2, 1.0));
}

struct TtsStoreFixture : ::testing::Test {
    QTemporaryDir dir;
    std::shared_ptr<PreferencesStore> prefs =
        std::make_shared<PreferencesStore>(dir.filePath("tarvex.ini"));
    TtsSettingsStore store{prefs};
};

TEST_F(TtsStoreFixture, NothingStoredReadsTheDefaults) {
    await(store.init());
    EXPECT_EQ(store.readSnapshot(), TtsSettingsSnapshot());
    const TtsSettingsSnapshot d = store.readSnapshot();
    EXPECT_FALSE(d.enabled());
    EXPECT_EQ(d.gender(), TtsGender::female);
    EXPECT_TRUE(d.maleVoiceId().isEmpty());
    EXPECT_TRUE(d.femaleVoiceId().isEmpty());
    EXPECT_EQ(d.rate(), 0.5);
    EXPECT_EQ(d.volume(), 1.0);
}

TEST_F(TtsStoreFixture, WithoutInitReadsDefaultsAndWritesNothing) {
    ASSERT_TRUE(prefs->setString(TtsSettingsStore::kGenderKey, "male"));
    EXPECT_EQ(store.readSnapshot(), TtsSettingsSnapshot());
    await(store.writeSnapshot(TtsSettingsSnapshot(true, TtsGender::female, "", "", 1, 1)));
    await(store.setRate(0.9));
    EXPECT_FALSE(prefs->contains(TtsSettingsStore::kEnabledKey));
    EXPECT_FALSE(prefs->contains(TtsSettingsStore::kRateKey));
    EXPECT_EQ(prefs->getString(TtsSettingsStore::kGenderKey), "male");
}

TEST_F(TtsStoreFixture, WriteThenReadRoundTripsThroughTheSixKeys) {
    await(store.init());
    const TtsSettingsSnapshot s(true, TtsGender::male, "David|en-US", "Anna|ru-RU", 0.8, 0.25);
    await(store.writeSnapshot(s));
    EXPECT_EQ(store.readSnapshot(), s);

    EXPECT_EQ(prefs->getBool("tarvex.tts.enabled"), true);
    EXPECT_EQ(prefs->getString("tarvex.tts.gender"), "male");
    EXPECT_EQ(prefs->getString("tarvex.tts.voice.male"), "David|en-US");
    EXPECT_EQ(prefs->getString("tarvex.tts.voice.female"), "Anna|ru-RU");
    EXPECT_EQ(prefs->getDouble("tarvex.tts.rate"), 0.8);
    EXPECT_EQ(prefs->getDouble("tarvex.tts.volume"), 0.25);

    // Another store over the same file, as another window would have.
    TtsSettingsStore other(std::make_shared<PreferencesStore>(dir.filePath("tarvex.ini")));
    await(other.init());
    EXPECT_EQ(other.readSnapshot(), s);
}

struct StoredTextCase {
    const char* key;
    const char* text;
    double expectedRate;
    double expectedVolume;
};

class TtsStoredText : public TtsStoreFixture,
                      public ::testing::WithParamInterface<StoredTextCase> {};

// Hand-edited or older files: out-of-range values are clamped, unreadable ones
// give the default.
TEST_P(TtsStoredText, ReadsClampedOrDefault) {
    await(store.init());
    ASSERT_TRUE(prefs->setString(GetParam().key, GetParam().text));
    const TtsSettingsSnapshot s = store.readSnapshot();
    EXPECT_EQ(s.rate(), GetParam().expectedRate) << GetParam().key << "=" << GetParam().text;
    EXPECT_EQ(s.volume(), GetParam().expectedVolume) << GetParam().key << "=" << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Values, TtsStoredText,
                         ::testing::Values(StoredTextCase{"tarvex.tts.rate", "3.0", 1.2, 1.0},
                                           StoredTextCase{"tarvex.tts.rate", "0.05", 0.2, 1.0},
                                           StoredTextCase{"tarvex.tts.rate", "0.75", 0.75, 1.0},
                                           StoredTextCase{"tarvex.tts.rate", "nan", 0.5, 1.0},
                                           StoredTextCase{"tarvex.tts.rate", "fast", 0.5, 1.0},
                                           StoredTextCase{"tarvex.tts.volume", "-1", 0.5, 0.0},
                                           StoredTextCase{"tarvex.tts.volume", "7", 0.5, 1.0},
                                           StoredTextCase{"tarvex.tts.volume", "0.4", 0.5, 0.4}));

TEST_F(TtsStoreFixture, StoredGenderTextGoesThroughFromRaw) {
    await(store.init());
    ASSERT_TRUE(prefs->setString(TtsSettingsStore::kGenderKey, "  MALE "));
    EXPECT_EQ(store.readSnapshot().gender(), TtsGender::male);
    ASSERT_TRUE(prefs->setString(TtsSettingsStore::kGenderKey, "man"));
    EXPECT_EQ(store.readSnapshot().gender(), TtsGender::female);
}

TEST_F(TtsStoreFixture, WriteClampsBeforeStoring) {
    await(store.init());
    await(store.writeSnapshot(TtsSettingsSnapshot(false, TtsGender::female, "", "", 3.0, -1)));
    EXPECT_EQ(prefs->getDouble(TtsSettingsStore::kRateKey), 1.2);
    EXPECT_EQ(prefs->getDouble(TtsSettingsStore::kVolumeKey), 0.0);
}

TEST_F(TtsStoreFixture, SettersChangeOneFieldOfWhatIsStoredNow) {
    await(store.init());
    const TtsSettingsSnapshot start(false, TtsGender::male, "M1", "F1", 0.6, 0.9);
    await(store.writeSnapshot(start));

    // Another window changes a field in between; the setter must not undo it.
    TtsSettingsStore other(std::make_shared<PreferencesStore>(dir.filePath("tarvex.ini")));
    await(other.init());
    await(other.setEnabled(true));

    await(store.setRate(3.0));
    EXPECT_EQ(store.readSnapshot(), start.copyWith({.enabled = true, .rate = 1.2}));

    await(store.setVolume(-0.5));
    await(store.setGender(TtsGender::female));
    await(store.setVoiceId(TtsGender::male, "M2"));
    EXPECT_EQ(store.readSnapshot(),
              TtsSettingsSnapshot(true, TtsGender::female, "M2", "F1", 1.2, 0.0));
    await(store.setVoiceId(TtsGender::female, "F2"));
    await(store.setEnabled(false));
    EXPECT_EQ(store.readSnapshot(),
              TtsSettingsSnapshot(false, TtsGender::female, "M2", "F2", 1.2, 0.0));
}

}  // namespace
