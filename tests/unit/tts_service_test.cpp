#include "app/preferences/tts_service.h"
#include "tests/support/await.h"
#include "tests/support/fake_speech_synthesizer.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tarvex;
using tarvex::test::await;
using tarvex::test::drainEvents;
using tarvex::test::FakeSpeechSynthesizer;
using tarvex::test::runUntil;

namespace {

const ValueList kVoices = {
    ValueMap{{"name", "Anna"}, {"locale", "ru-RU"}, {"gender", "female"}},
    ValueMap{{"name", "David"}, {"locale", "en-US"}, {"gender", "male"}},
    ValueMap{{"name", "Anna"}, {"locale", "en-GB"}, {"gender", "female"}},
    Value("NoLocale"),
};

struct TtsServiceFixture : ::testing::Test {
    TtsServiceFixture() {
        auto owned = std::make_unique<FakeSpeechSynthesizer>();
        fake = owned.get();
        fake->voiceAnswer = kVoices;
        service = std::make_unique<TtsService>(std::move(owned));
    }

    // Starts speaking and reports completion through the flag, so the test can
    // watch a reading that is still in progress.
    QCoro::Task<> speakInto(QString text, TtsSettingsSnapshot settings, bool* done) {
        co_await service->speak(std::move(text), std::move(settings));
        *done = true;
    }

    FakeSpeechSynthesizer* fake = nullptr;
    std::unique_ptr<TtsService> service;
};

TEST_F(TtsServiceFixture, InitAsksForCompletionAtUtteranceEndThenLoadsVoicesOnce) {
    EXPECT_FALSE(service->isInitialized());
    EXPECT_TRUE(service->ttsVoices().isEmpty());
    await(service->init());
    await(service->init());
    EXPECT_TRUE(service->isInitialized());
    EXPECT_EQ(fake->journal, QStringList({"awaitCompletion true", "voices"}));
    ASSERT_EQ(service->ttsVoices().size(), 4);
    EXPECT_EQ(service->ttsVoices()[1],
              (TtsVoice{{"name", "David"}, {"locale", "en-US"}, {"gender", "male"}}));
    EXPECT_EQ(service->ttsVoices()[3], (TtsVoice{{"name", "NoLocale"}}));
}

TEST_F(TtsServiceFixture, InitStillLoadsVoicesWhenTheCompletionSwitchIsRefused) {
    fake->failing = {"awaitCompletion"};
    await(service->init());
    EXPECT_EQ(service->ttsVoices().size(), 4);
}

// An engine made in the background knows its voices only a while after init.
TEST_F(TtsServiceFixture, VoicesLearntAfterInitReplaceTheListAndAreAnnounced) {
    fake->voiceAnswer = ValueList{};
    await(service->init());
    EXPECT_TRUE(service->ttsVoices().isEmpty());
    int announced = 0;
    service->setVoicesChangedListener([&announced] { ++announced; });
    const quint64 before = service->voicesRevision();
    fake->voiceAnswer = kVoices;
    ASSERT_TRUE(fake->voicesChanged) << "the service does not listen to its synthesiser";
    fake->voicesChanged();
    EXPECT_EQ(service->ttsVoices().size(), 4);
    EXPECT_GT(service->voicesRevision(), before);
    EXPECT_EQ(announced, 1);
}

TEST_F(TtsServiceFixture, RefreshKeepsTheListOnANonListAnswerAndEmptiesItOnFailure) {
    await(service->init());
    fake->voiceAnswer = Value("not a list");
    await(service->refreshVoicesBestEffort());
    EXPECT_EQ(service->ttsVoices().size(), 4);

    fake->voiceAnswer = ValueList{Value("Solo")};
    await(service->refreshVoicesBestEffort());
    EXPECT_EQ(service->ttsVoices(), (TtsVoiceList{{{"name", "Solo"}}}));

    fake->failing = {"voices"};
    await(service->refreshVoicesBestEffort());
    EXPECT_TRUE(service->ttsVoices().isEmpty());
}

TEST_F(TtsServiceFixture, ApplySettingsClampsAndSelectsTheActiveGendersVoice) {
    const TtsSettingsSnapshot s(true, TtsGender::male, " David|en-US ", "Anna|en-GB", 3.0, -1);
    await(service->applySettings(s));
    EXPECT_TRUE(service->isInitialized()) << "applySettings initialises first";
    EXPECT_EQ(fake->volume, 0.0);
    EXPECT_EQ(fake->rate, 1.2);
    EXPECT_EQ(fake->selectedVoice,
              (QMap<QString, QString>{{"name", "David"}, {"locale", "en-US"}}));

    await(service->applySettings(s.copyWith({.gender = TtsGender::female, .rate = 0.1})));
    EXPECT_EQ(fake->rate, 0.2);
    EXPECT_EQ(fake->selectedVoice, (QMap<QString, QString>{{"name", "Anna"}, {"locale", "en-GB"}}));
}

TEST_F(TtsServiceFixture, ApplySettingsOverrideWinsAndUnknownOrBlankIdsLeaveTheVoice) {
    const TtsSettingsSnapshot s(true, TtsGender::female, "", "Anna|en-GB", 0.5, 1.0);
    await(service->applySettings(s, QString("Anna|ru-RU")));
    EXPECT_EQ(fake->selectedVoice, (QMap<QString, QString>{{"name", "Anna"}, {"locale", "ru-RU"}}));

    // A voice without locale is selected by name alone.
    await(service->applySettings(s, QString("NoLocale|")));
    EXPECT_EQ(fake->selectedVoice, (QMap<QString, QString>{{"name", "NoLocale"}}));

    fake->journal.clear();
    await(service->applySettings(s, QString("Nobody|xx")));
    await(service->applySettings(s.copyWith({.femaleVoiceId = QString("   ")})));
    EXPECT_EQ(fake->journal, QStringList({"volume 1", "rate 0.5", "volume 1", "rate 0.5"}));
}

TEST_F(TtsServiceFixture, ApplySettingsWithoutVoicesSelectsNothing) {
    fake->voiceAnswer = ValueList{};
    await(service->applySettings(
        TtsSettingsSnapshot().copyWith({.femaleVoiceId = QString("Anna|ru-RU")})));
    EXPECT_FALSE(fake->journal.join(',').contains("voice "));
}

TEST_F(TtsServiceFixture, ApplySettingsGoesOnPastEachRefusedRequest) {
    await(service->init());
    fake->failing = {"volume", "rate", "voice"};
    fake->journal.clear();
    await(service->applySettings(
        TtsSettingsSnapshot(true, TtsGender::male, "David|en-US", "", 0.7, 0.3)));
    EXPECT_EQ(fake->journal,
              QStringList({"volume 0.3", "rate 0.7", "voice locale=en-US,name=David"}));
}

TEST_F(TtsServiceFixture, SpeakAppliesStopsThenReadsTheTrimmedTextUntilItEnds) {
    const TtsSettingsSnapshot s(true, TtsGender::female, "", "Anna|ru-RU", 0.6, 0.8);
    bool done = false;
    auto reading = speakInto("  Привет, мир \n", s, &done);
    drainEvents();
    EXPECT_EQ(fake->journal,
              QStringList({"awaitCompletion true", "voices", "volume 0.8", "rate 0.6",
                           "voice locale=ru-RU,name=Anna", "stop", "speak Привет, мир"}));
    EXPECT_FALSE(done) << "speak returns only when the reading has ended";
    fake->finishSpeaking();
    EXPECT_TRUE(runUntil([&] { return done; }));
}

TEST_F(TtsServiceFixture, ANewSpeakStopsTheReadingInProgress) {
    const TtsSettingsSnapshot s;
    bool firstDone = false;
    bool secondDone = false;
    auto first = speakInto("first answer", s, &firstDone);
    drainEvents();
    ASSERT_TRUE(fake->isSpeaking());
    fake->journal.clear();

    auto second = speakInto("second answer", s, &secondDone);
    EXPECT_TRUE(runUntil([&] { return firstDone; })) << "the first reading ends when stopped";
    EXPECT_EQ(fake->journal, QStringList({"volume 1", "rate 0.5", "stop", "speak second answer"}));
    EXPECT_FALSE(secondDone);
    EXPECT_TRUE(fake->isSpeaking());

    fake->finishSpeaking();
    EXPECT_TRUE(runUntil([&] { return secondDone; }));
}

TEST_F(TtsServiceFixture, ABlankTextDoesNotInterruptTheCurrentReading) {
    bool firstDone = false;
    auto first = speakInto("answer", TtsSettingsSnapshot(), &firstDone);
    drainEvents();
    fake->journal.clear();

    await(service->speak(" \n\t ", TtsSettingsSnapshot()));
    EXPECT_TRUE(fake->journal.isEmpty()) << fake->journal.join(", ").toStdString();
    EXPECT_TRUE(fake->isSpeaking());
    EXPECT_FALSE(firstDone);
    fake->finishSpeaking();
    EXPECT_TRUE(runUntil([&] { return firstDone; }));
}

TEST_F(TtsServiceFixture, SpeakSwallowsEveryFailure) {
    await(service->init());
    // A reading that fails part-way ends speak() quietly.
    bool done = false;
    auto reading = speakInto("answer", TtsSettingsSnapshot(), &done);
    drainEvents();
    fake->finishSpeaking(false);
    EXPECT_TRUE(runUntil([&] { return done; }));

    // So does a synthesiser that refuses to stop or to speak at all.
    fake->failing = {"stop", "speak"};
    EXPECT_NO_THROW(await(service->speak("answer", TtsSettingsSnapshot())));
    EXPECT_NO_THROW(await(service->stop()));
}

// Switching gender keeps the voice stored for that gender only when it is a known voice of the
// gender; anything else is replaced by the gender's first voice.
struct GenderSwitchCase {
    const char* name;
    TtsGender gender;
    const char* stored;
    std::optional<QString> replacement;
};

class GenderSwitchTest : public TtsServiceFixture,
                         public ::testing::WithParamInterface<GenderSwitchCase> {};

TEST_P(GenderSwitchTest, ReplacesAStoredVoiceThatDoesNotFit) {
    await(service->init());
    const GenderSwitchCase& c = GetParam();
    EXPECT_EQ(service->voiceReplacingStoredForGender(c.gender, QString::fromUtf8(c.stored)),
              c.replacement);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GenderSwitchTest,
    ::testing::Values(
        GenderSwitchCase{"FittingVoiceKept", TtsGender::female, "Anna|en-GB", std::nullopt},
        GenderSwitchCase{"FittingBareNameKept", TtsGender::male, " David ", std::nullopt},
        GenderSwitchCase{"NothingStored", TtsGender::male, "", QString("David|en-US")},
        GenderSwitchCase{"UnknownVoice", TtsGender::female, "Zed|xx", QString("Anna|ru-RU")},
        GenderSwitchCase{"OtherGendersVoice", TtsGender::female, "David|en-US",
                         QString("Anna|ru-RU")}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(TtsServiceFixture, GenderSwitchWithoutVoicesKeepsWhatIsStored) {
    fake->voiceAnswer = ValueList{};
    await(service->init());
    EXPECT_EQ(service->voiceReplacingStoredForGender(TtsGender::male, "Gone|en-US"), std::nullopt);
    EXPECT_EQ(service->voiceReplacingStoredForGender(TtsGender::male, ""), std::nullopt);
}

TEST_F(TtsServiceFixture, StopEndsTheReadingInProgress) {
    bool done = false;
    auto reading = speakInto("answer", TtsSettingsSnapshot(), &done);
    drainEvents();
    await(service->stop());
    EXPECT_TRUE(runUntil([&] { return done; }));
    EXPECT_EQ(fake->journal.last(), "stop");
}

}  // namespace
