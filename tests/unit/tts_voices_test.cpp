#include "app/preferences/tts_service.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace tarvex;

namespace {

TtsVoice voice(const QString& name, const QString& locale = {}, const QString& gender = {}) {
    TtsVoice v{{"name", name}, {"locale", locale}};
    if (!gender.isNull()) v.insert("gender", gender);
    return v;
}

TEST(TtsVoiceId, IsTrimmedNameBarTrimmedLocale) {
    EXPECT_EQ(TtsService::voiceIdFromMap(voice("  Anna ", " ru-RU ")), "Anna|ru-RU");
    EXPECT_EQ(TtsService::voiceIdFromMap(voice("Anna")), "Anna|");
    EXPECT_EQ(TtsService::voiceIdFromMap(TtsVoice{{"name", "Anna"}}), "Anna|");
    EXPECT_EQ(TtsService::voiceIdFromMap(TtsVoice{}), "|");
}

struct FindCase {
    const char* id;
    int expectedIndex;  // into the fixture list; -1 for nothing
};

class TtsVoiceFromId : public ::testing::TestWithParam<FindCase> {
protected:
    const TtsVoiceList voices = {voice("Anna", "en-US"), voice("Anna", "ru-RU"),
                                 voice(" Boris ", "ru-RU"), voice("", "de-DE"),
                                 voice("Anna Premium", "en-GB")};
};

TEST_P(TtsVoiceFromId, FindsExactIdFirstThenByName) {
    const auto found = TtsService::voiceMapFromId(voices, QString::fromUtf8(GetParam().id));
    if (GetParam().expectedIndex < 0) {
        EXPECT_EQ(found, std::nullopt) << GetParam().id;
    } else {
        ASSERT_TRUE(found.has_value()) << GetParam().id;
        EXPECT_EQ(*found, voices[GetParam().expectedIndex]) << GetParam().id;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ids, TtsVoiceFromId,
    ::testing::Values(
        // The exact id wins over an earlier voice of the same name.
        FindCase{"Anna|ru-RU", 1}, FindCase{"  Anna|ru-RU  ", 1},
        // Older ids held only the name.
        FindCase{"Anna", 0},
        // A locale no voice has: the first voice of that name.
        FindCase{"Anna|xx-YY", 0}, FindCase{"Boris|ru-RU", 2}, FindCase{"Boris", 2},
        FindCase{"Anna Premium|en-GB", 4}, FindCase{"Anna Premium", 4},
        // A voice without a name is found only by its exact id.
        FindCase{"|de-DE", 3}, FindCase{"", -1}, FindCase{"   ", -1}, FindCase{"Ann|ru-RU", -1},
        FindCase{"Ann", -1}, FindCase{"Anna|", 0}, FindCase{"Carl|en-US", -1}),
    [](const ::testing::TestParamInfo<FindCase>& p) { return "case" + std::to_string(p.index); });

struct GenderGuessCase {
    const char* name;
    const char* genderText;  // nullptr: the voice has no gender member
    bool male;
    bool female;
};

class TtsLooksLikeGender : public ::testing::TestWithParam<GenderGuessCase> {};

TEST_P(TtsLooksLikeGender, GuessesFromGenderTextElseFromName) {
    const GenderGuessCase& c = GetParam();
    const TtsVoice v = voice(c.name, "en-US", c.genderText ? QString(c.genderText) : QString());
    EXPECT_EQ(TtsService::looksLikeGender(v, TtsGender::male), c.male)
        << c.name << " / " << (c.genderText ? c.genderText : "(none)");
    EXPECT_EQ(TtsService::looksLikeGender(v, TtsGender::female), c.female)
        << c.name << " / " << (c.genderText ? c.genderText : "(none)");
}

INSTANTIATE_TEST_SUITE_P(
    Voices, TtsLooksLikeGender,
    ::testing::Values(
        GenderGuessCase{"Alex", "Female", false, true},
        GenderGuessCase{"Samantha", "MALE_VOICE", true, false},
        // A gender text that says neither: the name is not looked at.
        GenderGuessCase{"Samantha", "neutral", false, false},
        GenderGuessCase{"Alex", "neutral", false, false}, GenderGuessCase{"x", " M ", true, false},
        GenderGuessCase{"x", "f", false, true}, GenderGuessCase{"x", "female-2", false, true},
        GenderGuessCase{"x", "VoiceGender.male", true, false},
        GenderGuessCase{"x", "Fem", false, false},
        // A blank gender text counts as none.
        GenderGuessCase{"Tom", "   ", true, false},
        GenderGuessCase{"Samantha (Enhanced)", nullptr, false, true},
        GenderGuessCase{"Microsoft David - English", nullptr, false, false},
        GenderGuessCase{"  ALEX  ", nullptr, true, false},
        GenderGuessCase{"tom_compact", nullptr, true, false},
        GenderGuessCase{"Daniel-premium", nullptr, true, false},
        GenderGuessCase{"Karen\tAU", nullptr, false, true},
        GenderGuessCase{"Tommy", nullptr, false, false}, GenderGuessCase{"", nullptr, false, false},
        GenderGuessCase{"(Victoria)", nullptr, false, false}),
    [](const ::testing::TestParamInfo<GenderGuessCase>& p) {
        return "case" + std::to_string(p.index);
    });

TEST(TtsVoicesForGender, KeepsMatchingVoicesInOrderElseTheWholeList) {
    const TtsVoiceList voices = {voice("Samantha", "en-US"), voice("Alex", "en-US"),
                                 voice("Anna", "ru-RU", "female"), voice("Tom", "en-GB")};
    EXPECT_EQ(TtsService::voicesForGender(voices, TtsGender::male),
              (TtsVoiceList{voices[1], voices[3]}));
    EXPECT_EQ(TtsService::voicesForGender(voices, TtsGender::female),
              (TtsVoiceList{voices[0], voices[2]}));
    EXPECT_EQ(TtsService::defaultVoiceIdForGender(voices, TtsGender::male), "Alex|en-US");
    EXPECT_EQ(TtsService::defaultVoiceIdForGender(voices, TtsGender::female), "Samantha|en-US");

    const TtsVoiceList noMale = {voice("Anna", "ru-RU"), voice("Karen", "en-AU")};
    EXPECT_EQ(TtsService::voicesForGender(noMale, TtsGender::male), noMale);
    EXPECT_EQ(TtsService::defaultVoiceIdForGender(noMale, TtsGender::male), "Anna|ru-RU");
    EXPECT_EQ(TtsService::defaultVoiceIdForGender(noMale, TtsGender::female), "Karen|en-AU");

    EXPECT_TRUE(TtsService::voicesForGender({}, TtsGender::female).isEmpty());
    EXPECT_EQ(TtsService::defaultVoiceIdForGender({}, TtsGender::female), "");
}

TEST(TtsVoiceList, NormalisesEveryKindOfEntry) {
    const Value answer = ValueList{
        ValueMap{{"name", "Anna"}, {"locale", "ru-RU"}, {"gender", "female"}, {"extra", 1}},
        ValueMap{{"name", "Boris"}, {"locale", int32_t(7)}},
        Value("Plain voice"),
        Value(R"({"name":"Json","locale":"de-DE","gender":"male"})"),
        Value(int64_t(5)),
        Value("[1,2]"),
    };
    const auto voices = normalizeVoiceList(answer);
    ASSERT_TRUE(voices.has_value());
    const TtsVoiceList expected = {
        {{"name", "Anna"}, {"locale", "ru-RU"}, {"gender", "female"}},
        {{"name", "Boris"}, {"locale", "7"}, {"gender", ""}},
        {{"name", "Plain voice"}},
        {{"name", "Json"}, {"locale", "de-DE"}, {"gender", "male"}},
        {{"name", "5"}},
        {{"name", "[1,2]"}},
    };
    EXPECT_EQ(*voices, expected);

    EXPECT_EQ(normalizeVoiceList(Value(ValueMap{{"name", "Anna"}})), std::nullopt);
    EXPECT_EQ(normalizeVoiceList(Value()), std::nullopt);
    EXPECT_EQ(normalizeVoiceList(Value(ValueList{})), TtsVoiceList{});
}

}  // namespace
