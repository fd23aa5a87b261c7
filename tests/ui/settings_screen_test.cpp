// The settings window's screen against a probe main window.
#include "app/platform/system/this_platform.h"
#include "app/ui/widgets/audio_meter_row.h"
#include "app/ui/widgets/choice_popup.h"
#include "app/ui/widgets/expandable_settings_block.h"
#include "app/ui/widgets/reveal_box.h"
#include "app/ui/widgets/settings_action_button.h"
#include "app/ui/widgets/settings_glass_section.h"
#include "app/ui/widgets/settings_segment_button.h"
#include "app/ui/widgets/settings_select.h"
#include "app/ui/windows/settings_window.h"
#include "tests/ui/screens_rig.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QTest>

using namespace tarvex;
using namespace tarvex::test;
using namespace tarvex::ui;

namespace {

using Json = nlohmann::ordered_json;

Json baseState() {
    return Json{{"isSignedIn", true},
                {"appMode", "interview"},
                {"isInterviewActive", false},
                {"isWhisperDictationActive", false},
                {"selectedLanguage", "auto"},
                {"selectedModel", "gpt-5-nano"},
                {"selectedSTTModel", "gpt-4o-transcribe"},
                {"systemAudioEnabled", false},
                {"isSystemAudioActive", false}};
}

// The entries of a select's list: label and whether it carries the check mark.
std::vector<std::pair<QString, bool>> entries(SettingsSelect* select) {
    ChoicePopup* popup = select->openPopup();
    std::vector<std::pair<QString, bool>> out;
    for (int i = 0; i < popup->list()->count(); ++i)
        out.emplace_back(popup->list()->item(i)->text(), i == popup->checkedIndex());
    popup->close();
    drainEvents();
    return out;
}

int checkedCount(SettingsSelect* select) {
    int n = 0;
    for (const auto& [label, checked] : entries(select)) n += checked ? 1 : 0;
    return n;
}

}  // namespace

TEST(SettingsBody, WhileRunningTheModeAndTheListsAreInertButSystemAudioIsNot) {
    struct Case {
        const char* mode;
        bool interviewActive;
        bool dictationActive;
        bool running;
    };
    for (const Case c : {Case{"interview", true, false, true}, Case{"whisper", false, true, true},
                         Case{"whisper", true, false, false}, Case{"interview", false, true, false},
                         Case{"interview", false, false, false}}) {
        ScreenRig rig;
        auto* body = rig.mount<SettingsBody>(WindowKind::settings, {420, 700});
        Json state = baseState();
        state["appMode"] = c.mode;
        state["isInterviewActive"] = c.interviewActive;
        state["isWhisperDictationActive"] = c.dictationActive;
        body->showState(state);
        const std::string label = std::string(c.mode) + (c.running ? " running" : " idle");
        for (QWidget* w : std::initializer_list<QWidget*>{
                 body->interviewButton(), body->dictationButton(), body->languageSelect(),
                 body->modelSelect(), body->sttSelect()})
            EXPECT_EQ(w->isEnabled(), !c.running) << label;
        EXPECT_TRUE(body->systemAudioOnButton()->isEnabled()) << label;
        EXPECT_TRUE(body->systemAudioOffButton()->isEnabled()) << label;
        EXPECT_EQ(body->microphoneMeter()->isActive(), c.running) << label;
        EXPECT_EQ(body->microphoneMeter()->valueText(), c.running ? "ON" : "0") << label;
    }
}

TEST(SettingsBody, DimmedControlsIgnoreClicks) {
    ScreenRig rig;
    auto* body = rig.mount<SettingsBody>(WindowKind::settings, {420, 700});
    Json state = baseState();
    state["isInterviewActive"] = true;
    body->showState(state);
    QTest::mouseClick(body->dictationButton(), Qt::LeftButton);
    QTest::mouseClick(body->languageSelect(), Qt::LeftButton);
    QTest::mouseClick(body->systemAudioOnButton(), Qt::LeftButton);
    ASSERT_TRUE(rig.waitForCalls(1));
    drainEvents(10);
    EXPECT_EQ(rig.methods(), QStringList{calls::kSetSystemAudioEnabled});
    EXPECT_EQ(body->languageSelect()->popup(), nullptr) << "no list opens on a dimmed select";
}

TEST(SettingsBody, LanguageAndModelShowRecognisedValuesOrTheirDefaults) {
    struct Case {
        const char* language;
        const char* shownLanguage;
        const char* model;
        const char* shownModel;
    };
    for (const Case c :
         {Case{"EN ", "en", "GPT-4o", "gpt-4o"}, Case{"xx", "auto", "gpt-6", "gpt-5-nano"},
          Case{"", "auto", " gpt-5.2 ", "gpt-5.2"}, Case{"de-DE", "auto", "", "gpt-5-nano"}}) {
        ScreenRig rig;
        auto* body = rig.mount<SettingsBody>(WindowKind::settings, {420, 700});
        Json state = baseState();
        state["selectedLanguage"] = c.language;
        state["selectedModel"] = c.model;
        body->showState(state);
        EXPECT_EQ(body->languageSelect()->currentValue(), c.shownLanguage) << c.language;
        EXPECT_EQ(body->modelSelect()->currentValue(), c.shownModel) << c.model;
        EXPECT_EQ(checkedCount(body->languageSelect()), 1);
        EXPECT_EQ(checkedCount(body->modelSelect()), 1);
    }
}

TEST(SettingsBody, LanguageLabelsAreFlagAndNativeNameOrAuto) {
    ScreenRig rig;
    auto* body = rig.mount<SettingsBody>(WindowKind::settings, {420, 700});
    Json state = baseState();
    state["selectedLanguage"] = "de";
    body->showState(state);
    const QString flagDe = QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA");
    EXPECT_EQ(body->languageSelect()->text(), flagDe + QStringLiteral(" Deutsch"));
    const auto list = entries(body->languageSelect());
    ASSERT_EQ(list.size(), 27u);
    EXPECT_EQ(list.front().first, QStringLiteral("AUTO"));
    EXPECT_TRUE(list.at(3).second) << "de is the fourth entry: auto, ru, en, de";
    EXPECT_TRUE(list.at(3).first.endsWith(QStringLiteral("Deutsch")));
}

TEST(SettingsBody, AnUnlistedSttModelIsShownByNameWithoutACheckMark) {
    ScreenRig rig;
    auto* body = rig.mount<SettingsBody>(WindowKind::settings, {420, 700});
    Json state = baseState();
    state["selectedSTTModel"] = "whisper-large-v3";
    body->showState(state);
    EXPECT_EQ(body->sttSelect()->text(), QStringLiteral("whisper-large-v3"));
    const auto list = entries(body->sttSelect());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_FALSE(list[0].second);
    EXPECT_FALSE(list[1].second);

    state["selectedSTTModel"] = "gpt-4o-mini-transcribe";
    body->showState(state);
    EXPECT_TRUE(entries(body->sttSelect())[1].second);
    state.erase("selectedSTTModel");
    body->showState(state);
    EXPECT_EQ(body->sttSelect()->currentValue(), QStringLiteral("gpt-4o-transcribe"));
}

TEST(SettingsBody, DictationModeHasNoModelSection) {
    ScreenRig rig;
    auto* body = rig.mount<SettingsBody>(WindowKind::settings, {420, 700});
    Json state = baseState();
    state["appMode"] = "whisper";
    body->showState(state);
    EXPECT_FALSE(body->modelSection()->isVisible());
    EXPECT_TRUE(body->dictationButton()->isSelected());
    EXPECT_FALSE(body->interviewButton()->isSelected());
    state["appMode"] = "interview";
    body->showState(state);
    EXPECT_TRUE(body->modelSection()->isVisible());
}

TEST(SettingsBody, EveryControlSendsItsCallAlsoForTheCurrentChoice) {
    ScreenRig rig;
    rig.context.systemPrivacyPages = true;
    auto* body = rig.mount<SettingsBody>(WindowKind::settings, {420, 900});
    body->showState(baseState());
    QTest::mouseClick(body->interviewButton(), Qt::LeftButton);  // already selected
    QTest::mouseClick(body->dictationButton(), Qt::LeftButton);
    body->languageSelect()->openPopup()->choose(3);  // de
    body->modelSelect()->openPopup()->choose(0);     // the current one
    body->sttSelect()->openPopup()->choose(1);
    QTest::mouseClick(body->systemAudioOnButton(), Qt::LeftButton);
    QTest::mouseClick(body->systemAudioOffButton(), Qt::LeftButton);
    body->permissionsBlock()->header()->click();
    drainEvents();
    for (SettingsActionButton* b : {body->microphonePageButton(), body->screenRecordingPageButton(),
                                    body->accessibilityPageButton()})
        b->click();
    ASSERT_TRUE(rig.waitForCalls(10));
    EXPECT_EQ(rig.methods(),
              (QStringList{calls::kSetAppMode, calls::kSetAppMode, calls::kSetLanguage,
                           calls::kSetModel, calls::kSetSttModel, calls::kSetSystemAudioEnabled,
                           calls::kSetSystemAudioEnabled, calls::kPermissionsMicrophone,
                           calls::kPermissionsScreenRecording, calls::kPermissionsAccessibility}));
    const std::vector<Value> arguments = {
        "interview", "whisper", "de", "gpt-5-nano", "gpt-4o-mini-transcribe", true, false};
    for (std::size_t i = 0; i < arguments.size(); ++i)
        EXPECT_EQ(rig.calls[i].argument, arguments[i]) << rig.calls[i].method.toStdString();
}

TEST(SettingsBody, ThePrivacyPageButtonsShowOnlyWhereTheSystemHasThosePages) {
    for (const bool pages : {true, false}) {
        ScreenRig rig;
        rig.context.systemPrivacyPages = pages;
        auto* body = rig.mount<SettingsBody>(WindowKind::settings, {420, 900});
        body->showState(baseState());
        EXPECT_EQ(body->permissionsBlock()->isVisible(), pages) << (pages ? "with" : "without");
    }
    ScreenRig rig;
    auto* body = rig.mount<SettingsBody>(WindowKind::settings, {420, 900});
    body->showState(baseState());
    EXPECT_EQ(body->permissionsBlock()->isVisible(), kThisPlatform == Platform::windows)
        << "by default the buttons follow this system";
}

TEST(SettingsBody, WithoutAMainWindowNothingIsSent) {
    ScreenRig rig(false);
    auto* body = rig.mount<SettingsBody>(WindowKind::settings, {420, 700});
    body->showState(baseState());
    QTest::mouseClick(body->dictationButton(), Qt::LeftButton);
    QTest::mouseClick(body->systemAudioOnButton(), Qt::LeftButton);
    drainEvents(10);
    EXPECT_TRUE(rig.calls.empty());
}

TEST(SettingsBody, BlocksOpenOnlyThroughTheBodysFlagsAndStatusFollowsTheState) {
    ScreenRig rig;
    rig.context.systemPrivacyPages = true;
    auto* body = rig.mount<SettingsBody>(WindowKind::settings, {420, 900});
    Json state = baseState();
    state["isSystemAudioActive"] = true;
    state["systemAudioEnabled"] = true;
    state["isSignedIn"] = false;
    body->showState(state);
    EXPECT_FALSE(body->permissionsBlock()->isOpen());
    EXPECT_FALSE(body->diagnosticsBlock()->isOpen());
    EXPECT_EQ(body->permissionsBlock()->shownTitle(), QStringLiteral("PERMISSIONS:"));
    body->diagnosticsBlock()->header()->click();
    EXPECT_TRUE(body->diagnosticsBlock()->isOpen());
    body->showState(state);
    EXPECT_TRUE(body->diagnosticsBlock()->isOpen()) << "the flag survives a new state";
    EXPECT_EQ(body->systemAudioSection()->trailingStatus(), QStringLiteral("Active"));
    EXPECT_TRUE(body->systemAudioOnButton()->isSelected());
    EXPECT_TRUE(body->systemMeter()->isActive());
    EXPECT_EQ(body->accountLine()->text(), QStringLiteral("Signed out"));
    body->diagnosticsBlock()->header()->click();
    EXPECT_FALSE(body->diagnosticsBlock()->isOpen());
}

TEST(SettingsBody, TheKeepSwitchAndDeleteAllSendTheirCalls) {
    ScreenRig rig;
    auto* body = rig.mount<SettingsBody>(WindowKind::settings, {420, 900});
    Json state = baseState();
    state["keepConversations"] = false;
    state["conversations"] = Json::array();
    body->showState(state);
    EXPECT_FALSE(body->keepConversationsOnButton()->isSelected());
    EXPECT_TRUE(body->keepConversationsOffButton()->isSelected());
    EXPECT_FALSE(body->deleteAllConversationsButton()->isEnabled()) << "nothing to delete";

    state["keepConversations"] = true;
    state["conversations"] = Json::array({{{"id", 4},
                                           {"startedAt", "2026-03-04T10:15:00.000Z"},
                                           {"endedAt", ""},
                                           {"firstQuestion", "Why Qt?"}}});
    body->showState(state);
    EXPECT_TRUE(body->keepConversationsOnButton()->isSelected());
    ASSERT_TRUE(body->deleteAllConversationsButton()->isEnabled());

    QTest::mouseClick(body->keepConversationsOffButton(), Qt::LeftButton);
    QTest::mouseClick(body->keepConversationsOnButton(), Qt::LeftButton);
    body->deleteAllConversationsButton()->click();
    ASSERT_TRUE(rig.waitForCalls(3));
    EXPECT_EQ(rig.methods(),
              (QStringList{calls::kConversationsSetKeeping, calls::kConversationsSetKeeping,
                           calls::kConversationsDeleteAll}));
    EXPECT_EQ(rig.calls[0].argument, Value(false));
    EXPECT_EQ(rig.calls[1].argument, Value(true));
}
