// The typed view of the state snapshot: tolerant reads of every member the screens use, and a
// round trip from the encoder, so writer and reader agree on each key.
#include "app/windowing/state_view.h"

#include "app/preferences/hotkey_action.h"
#include "app/preferences/hotkey_settings_store.h"
#include "app/preferences/tts_service.h"
#include "app/preferences/tts_settings_store.h"
#include "app/preferences/voice_settings_store.h"
#include "app/windowing/state_snapshot.h"
#include "tests/support/await.h"
#include "tests/support/fake_speech_synthesizer.h"
#include "tests/support/interview_session_rig.h"

#include <gtest/gtest.h>

using namespace tarvex;
using namespace tarvex::test;
using Json = nlohmann::ordered_json;

namespace {

Json parse(const char* text) {
    return Json::parse(text);
}

}  // namespace

TEST(StateView, AnythingButAnObjectReadsAsAnEmptyState) {
    for (const char* text : {"[1,2]", "\"text\"", "null", "5", "{}"}) {
        SCOPED_TRACE(text);
        const StateView view(parse(text));
        EXPECT_TRUE(view.isEmpty());
        EXPECT_TRUE(view.json().is_object());
        EXPECT_EQ(view.appMode(), QString());
        EXPECT_FALSE(view.isSignedIn());
        EXPECT_EQ(view.selectedSttModel(), std::nullopt);
        EXPECT_TRUE(view.ttsVoices().isEmpty());
        EXPECT_EQ(view.tts().gender, QStringLiteral("female"));
    }
    EXPECT_FALSE(StateView(parse(R"({"appMode":"interview"})")).isEmpty());
}

TEST(StateView, TopLevelMembersOfTheWrongTypeReadAsEmpty) {
    const struct {
        const char* name;
        const char* json;
        bool signedIn;
        QString appMode;
        bool dictation;
        bool loading;
        QString answer;
        std::optional<QString> stt;
    } cases[] = {
        {"all there",
         R"({"isSignedIn":true,"appMode":"whisper","isAnswerLoading":true,"currentAnswer":"A",
             "selectedSTTModel":"whisper-1"})",
         true, "whisper", true, true, "A", QStringLiteral("whisper-1")},
        {"interview mode", R"({"appMode":"interview","selectedSTTModel":""})", false, "interview",
         false, false, "", QString()},
        {"missing", R"({})", false, "", false, false, "", std::nullopt},
        {"wrong types",
         R"({"isSignedIn":"true","appMode":1,"isAnswerLoading":1,"currentAnswer":["A"],
             "selectedSTTModel":null})",
         false, "", false, false, "", std::nullopt},
        {"false is false", R"({"isSignedIn":false,"isAnswerLoading":false})", false, "", false,
         false, "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StateView view(parse(c.json));
        EXPECT_EQ(view.isSignedIn(), c.signedIn);
        EXPECT_EQ(view.appMode(), c.appMode);
        EXPECT_EQ(view.isDictationMode(), c.dictation);
        EXPECT_EQ(view.isAnswerLoading(), c.loading);
        EXPECT_EQ(view.currentAnswer(), c.answer);
        EXPECT_EQ(view.selectedSttModel(), c.stt);
    }
}

TEST(StateView, PromptSourcesReadEachMemberOnItsOwn) {
    const struct {
        const char* name;
        const char* json;
        QString fileName;
        qint64 resumeChars;
        qint64 jobChars;
        bool busy;
        QString error;
    } cases[] = {
        {"populated",
         R"({"promptSources":{"resumeFileName":"cv.pdf","resumeChars":1200,"jobUrl":"u",
             "jobChars":30,"isBusy":true,"status":"s","error":"e"}})",
         "cv.pdf", 1200, 30, true, "e"},
        {"fractions cut off", R"({"promptSources":{"resumeChars":12.9,"jobChars":-3.5}})", "", 12,
         -3, false, ""},
        {"wrong types",
         R"({"promptSources":{"resumeFileName":7,"resumeChars":"1200","isBusy":"yes","error":null}})",
         "", 0, 0, false, ""},
        {"not an object", R"({"promptSources":[1]})", "", 0, 0, false, ""},
        {"missing", R"({})", "", 0, 0, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PromptSourcesState s = StateView(parse(c.json)).promptSources();
        EXPECT_EQ(s.resumeFileName, c.fileName);
        EXPECT_EQ(s.resumeChars, c.resumeChars);
        EXPECT_EQ(s.jobChars, c.jobChars);
        EXPECT_EQ(s.isBusy, c.busy);
        EXPECT_EQ(s.error, c.error);
    }
}

TEST(StateView, SpeechSettingsKeepDefaultsForWhatIsMissingAndReadNumbersFromText) {
    const struct {
        const char* name;
        const char* json;
        bool enabled;
        QString gender;
        QString maleVoice;
        std::optional<double> rate;
        std::optional<double> volume;
    } cases[] = {
        {"populated",
         R"({"tts":{"enabled":true,"gender":"male","maleVoiceId":"m1","rate":0.8,"volume":0.3}})",
         true, "male", "m1", 0.8, 0.3},
        {"missing", R"({"tts":{}})", false, "female", "", std::nullopt, std::nullopt},
        {"no tts at all", R"({})", false, "female", "", std::nullopt, std::nullopt},
        {"numbers as text", R"({"tts":{"rate":" 0.7 ","volume":"loud"}})", false, "female", "", 0.7,
         std::nullopt},
        {"odd member types", R"({"tts":{"enabled":1,"gender":null,"maleVoiceId":5}})", false, "",
         "5", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TtsState t = StateView(parse(c.json)).tts();
        EXPECT_EQ(t.enabled, c.enabled);
        EXPECT_EQ(t.gender, c.gender);
        EXPECT_EQ(t.maleVoiceId, c.maleVoice);
        EXPECT_EQ(t.rate, c.rate);
        EXPECT_EQ(t.volume, c.volume);
    }
}

TEST(StateView, VoiceListSkipsEntriesThatAreNotObjectsAndItsFingerprintFollowsTheList) {
    const StateView view(
        parse(R"({"ttsVoices":[{"name":"v1","locale":"en"},3,{"name":"v2","rank":2}]})"));
    const TtsVoiceList voices = view.ttsVoices();
    ASSERT_EQ(voices.size(), 2);
    EXPECT_EQ(voices[0].value(QStringLiteral("locale")), QStringLiteral("en"));
    EXPECT_EQ(voices[1].value(QStringLiteral("rank")), QStringLiteral("2"));
    EXPECT_TRUE(StateView(parse(R"({"ttsVoices":{"name":"v1"}})")).ttsVoices().isEmpty());

    const StateView same(parse(
        R"({"currentAnswer":"other","ttsVoices":[{"name":"v1","locale":"en"},3,{"name":"v2","rank":2}]})"));
    const StateView changed(parse(R"({"ttsVoices":[{"name":"v1","locale":"de"}]})"));
    EXPECT_EQ(view.ttsVoicesFingerprint(), same.ttsVoicesFingerprint());
    EXPECT_NE(view.ttsVoicesFingerprint(), changed.ttsVoicesFingerprint());
    EXPECT_EQ(StateView().ttsVoicesFingerprint(),
              StateView(parse(R"({"ttsVoices":[]})")).ttsVoicesFingerprint())
        << "no list is the empty list";
}

TEST(StateView, KeptConversationsAreReadTolerantlyAndKeepingIsOnUnlessSaidOff) {
    struct Case {
        const char* json;
        bool keep;
        std::vector<qint64> ids;
        QString aside;
    };
    const std::vector<Case> cases = {
        {"{}", true, {}, ""},
        {R"({"keepConversations":"no","conversations":{"id":1}})", true, {}, ""},
        {R"({"keepConversations":false,"conversations":[{"id":7,"firstQuestion":"Why?"},2,)"
         R"({"id":"x"}],"conversationsSetAside":"/d/c.sqlite.corrupt-1"})",
         false,
         {7, 0},
         "/d/c.sqlite.corrupt-1"},
    };
    for (const Case& c : cases) {
        const StateView view(parse(c.json));
        EXPECT_EQ(view.keepConversations(), c.keep) << c.json;
        std::vector<qint64> ids;
        for (const ConversationSummary& s : view.conversations()) ids.push_back(s.id());
        EXPECT_EQ(ids, c.ids) << c.json;
        EXPECT_EQ(view.conversationsSetAside(), c.aside) << c.json;
    }
}

TEST(StateView, HotkeyDisplayAndVoiceSettingsAreReadByActionAndMode) {
    const VoiceSettingsSnapshot dictation =
        VoiceSettingsSnapshot::defaults(VoiceSettingsSnapshot::kDictationMode)
            .copyWith({.silenceThreshold = 77});
    Json state = {{"hotkeys", {{"toggleOverlay", {{"display", "Ctrl+K"}}}, {"other", 5}}},
                  {"voiceSettings",
                   {{"interview", "unreadable"},
                    {"dictation", dictation.toJson()},
                    {"lastAppliedInterview", nullptr},
                    {"lastAppliedDictation", dictation.toJson()}}}};
    const StateView view(state);
    EXPECT_EQ(view.hotkeyDisplay(QStringLiteral("toggleOverlay")), QStringLiteral("Ctrl+K"));
    EXPECT_EQ(view.hotkeyDisplay(QStringLiteral("other")), QString());
    EXPECT_EQ(view.hotkeyDisplay(QStringLiteral("missing")), QString());
    EXPECT_EQ(view.voiceSettings(VoiceSettingsSnapshot::kDictationMode), dictation);
    EXPECT_EQ(view.voiceSettings(VoiceSettingsSnapshot::kInterviewMode), std::nullopt);
    EXPECT_EQ(view.lastAppliedVoiceSettings(VoiceSettingsSnapshot::kDictationMode), dictation);
    EXPECT_EQ(view.lastAppliedVoiceSettings(VoiceSettingsSnapshot::kInterviewMode), std::nullopt);
    EXPECT_EQ(StateView(parse(R"({"voiceSettings":[]})"))
                  .voiceSettings(VoiceSettingsSnapshot::kDictationMode),
              std::nullopt);
}

// What the encoder writes for a populated model, the view reads back, through the text the
// subwindows are sent as well as through the object.
TEST(StateView, ReadsBackWhatTheEncoderWroteForAPopulatedModel) {
    InterviewSessionRig rig;
    HotkeySettingsStore hotkeys{rig.preferences};
    TtsSettingsStore ttsStore{rig.preferences};
    await(hotkeys.init());
    await(ttsStore.init());
    await(ttsStore.setEnabled(true));
    await(ttsStore.setGender(TtsGender::male));
    await(ttsStore.setVoiceId(TtsGender::male, QStringLiteral("male-voice")));
    await(ttsStore.setRate(0.75));
    auto synthesizer = std::make_unique<FakeSpeechSynthesizer>();
    synthesizer->voiceAnswer = ValueList{ValueMap{{"name", "Anna"}, {"locale", "de-DE"}}};
    TtsService tts(std::move(synthesizer));
    await(tts.init());
    const VoiceSettingsSnapshot applied =
        VoiceSettingsSnapshot::defaults(VoiceSettingsSnapshot::kInterviewMode)
            .copyWith({.flushIntervalMs = 900});
    await(rig.voiceStore->writeLastApplied(applied));
    rig.vm->setSelectedLanguage(QStringLiteral("de"));
    rig.vm->setSelectedModel(QStringLiteral("gpt-5-nano"));
    rig.vm->setSelectedSTTModel(QStringLiteral("whisper-1"));
    rig.vm->setSystemAudioEnabled(true);
    rig.vm->setStatusMessage(QStringLiteral("Ready"));

    const StateSources sources{rig.vm.get(), &rig.tokens, rig.voiceStore.get(),
                               &hotkeys,     &ttsStore,   &tts};
    StateSnapshotEncoder encoder;
    const StateView fromObject(encoder.build(sources));
    const StateView fromText(Json::parse(encoder.encode(sources).toStdString()));
    for (const StateView* view : {&fromObject, &fromText}) {
        SCOPED_TRACE(view == &fromObject ? "object" : "text");
        EXPECT_TRUE(view->isSignedIn());
        EXPECT_EQ(view->appMode(), appModeName(rig.vm->appMode()));
        EXPECT_FALSE(view->isDictationMode());
        EXPECT_EQ(view->statusMessage(), QStringLiteral("Ready"));
        EXPECT_EQ(view->selectedLanguage(), QStringLiteral("de"));
        EXPECT_EQ(view->selectedModel(), QStringLiteral("gpt-5-nano"));
        EXPECT_EQ(view->selectedSttModel(), QStringLiteral("whisper-1"));
        EXPECT_TRUE(view->systemAudioEnabled());
        EXPECT_EQ(view->voiceSettings(VoiceSettingsSnapshot::kInterviewMode),
                  rig.vm->interviewVoiceSettings());
        EXPECT_EQ(view->voiceSettings(VoiceSettingsSnapshot::kDictationMode),
                  rig.vm->dictationVoiceSettings());
        EXPECT_EQ(view->lastAppliedVoiceSettings(VoiceSettingsSnapshot::kInterviewMode), applied);
        EXPECT_EQ(view->lastAppliedVoiceSettings(VoiceSettingsSnapshot::kDictationMode),
                  std::nullopt);
        for (HotkeyAction action : kAllHotkeyActions) {
            const QString name = hotkeyActionName(action);
            EXPECT_FALSE(view->hotkeyDisplay(name).isEmpty()) << name.toStdString();
        }
        const PromptSourcesState s = view->promptSources();
        EXPECT_EQ(s.resumeFileName, rig.vm->resumeFileName());
        EXPECT_EQ(s.isBusy, rig.vm->attachmentBusy());
        const TtsState t = view->tts();
        EXPECT_TRUE(t.enabled);
        EXPECT_EQ(t.gender, QStringLiteral("male"));
        EXPECT_EQ(t.maleVoiceId, QStringLiteral("male-voice"));
        EXPECT_EQ(t.rate, 0.75);
        EXPECT_EQ(t.volume, 1.0);
        const TtsVoiceList voices = view->ttsVoices();
        ASSERT_EQ(voices.size(), 1);
        EXPECT_EQ(voices[0].value(QStringLiteral("locale")), QStringLiteral("de-DE"));
    }
    EXPECT_EQ(fromObject.ttsVoicesFingerprint(), fromText.ttsVoicesFingerprint());
}
