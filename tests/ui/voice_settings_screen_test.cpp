// The speech-recognition tuning window's screen against a probe main window.
#include "app/preferences/voice_settings_snapshot.h"
#include "app/ui/widgets/number_stepper_row.h"
#include "app/ui/widgets/settings_action_button.h"
#include "app/ui/widgets/step_slider_row.h"
#include "app/ui/widgets/tiny_action_button.h"
#include "app/ui/widgets/toggle_switch.h"
#include "app/ui/windows/voice_settings_window.h"
#include "app/windowing/main_window_calls.h"
#include "tests/ui/screens_rig.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QSlider>
#include <QTest>

using namespace tarvex;
using namespace tarvex::test;
using namespace tarvex::ui;

namespace {

using Json = nlohmann::ordered_json;

const QString kInterview = VoiceSettingsSnapshot::kInterviewMode;
const QString kDictation = VoiceSettingsSnapshot::kDictationMode;

VoiceSettingsSnapshot record(const QString& mode, qint64 minFlush) {
    return VoiceSettingsSnapshot::defaults(mode).copyWith({.minFlushBytes = minFlush});
}

Json state(const QString& appMode, const VoiceSettingsSnapshot& interview,
           const VoiceSettingsSnapshot& dictation,
           std::optional<VoiceSettingsSnapshot> lastInterview = std::nullopt,
           std::optional<VoiceSettingsSnapshot> lastDictation = std::nullopt) {
    Json voice = Json::object();
    voice["interview"] = interview.toJson();
    voice["dictation"] = dictation.toJson();
    voice["lastAppliedInterview"] = lastInterview ? lastInterview->toJson() : Json(nullptr);
    voice["lastAppliedDictation"] = lastDictation ? lastDictation->toJson() : Json(nullptr);
    return Json{{"appMode", appMode.toStdString()}, {"voiceSettings", voice}};
}

// What the probe received with "tarvex.voice.apply", read back as a record.
VoiceSettingsSnapshot sent(const MainCall& call) {
    const auto parsed = VoiceSettingsSnapshot::tryFromJson(jsonFromValue(call.argument));
    if (!parsed) throw std::runtime_error("not a tuning record");
    return *parsed;
}

}  // namespace

TEST(VoiceSettingsBody, DraftSurvivesPushesOfItsModeAndIsReplacedOnAModeChange) {
    ScreenRig rig;
    auto* body = rig.mount<VoiceSettingsBody>(WindowKind::voiceSettings, {420, 600});
    body->showState(state("whisper", record(kInterview, 10000), record(kDictation, 12000)));
    EXPECT_EQ(body->modeLine()->text(), QStringLiteral("Mode: Dictation"));
    ASSERT_TRUE(body->draft());
    EXPECT_EQ(body->draft()->mode(), kDictation);
    EXPECT_EQ(body->draft()->minFlushBytes(), 12000);

    body->intRow(0)->plusButton()->click();
    EXPECT_EQ(body->draft()->minFlushBytes(), 13000);
    // The main window pushes another stored dictation record: the edit stays.
    body->showState(state("whisper", record(kInterview, 10000), record(kDictation, 20000)));
    EXPECT_EQ(body->draft()->minFlushBytes(), 13000);
    EXPECT_EQ(body->intRow(0)->shownValue(), QStringLiteral("13000"));

    // The program switches to interview: a new draft from the interview record.
    body->showState(state("interview", record(kInterview, 10000), record(kDictation, 20000)));
    EXPECT_EQ(body->draft()->mode(), kInterview);
    EXPECT_EQ(body->draft()->minFlushBytes(), 10000);
    EXPECT_EQ(body->modeLine()->text(), QStringLiteral("Mode: Interview"));
}

TEST(VoiceSettingsBody, SaveIsPossibleWhileTheDraftDiffersFromTheLastAppliedRecord) {
    ScreenRig rig;
    auto* body = rig.mount<VoiceSettingsBody>(WindowKind::voiceSettings, {420, 600});
    const VoiceSettingsSnapshot stored = record(kInterview, 10000);
    const VoiceSettingsSnapshot dict = VoiceSettingsSnapshot::defaults(kDictation);

    // Fresh installation: nothing applied yet, Save works although the draft is the default.
    body->showState(state("interview", VoiceSettingsSnapshot::defaults(kInterview), dict));
    EXPECT_TRUE(body->saveButton()->isEnabled());

    body->showState(state("interview", stored, dict, stored));
    EXPECT_TRUE(body->saveButton()->isEnabled()) << "the draft was made before; it is the default";
}

TEST(VoiceSettingsBody, PresetThenSaveSendsItAndThePushDisablesSave) {
    ScreenRig rig;
    auto* body = rig.mount<VoiceSettingsBody>(WindowKind::voiceSettings, {420, 600});
    const VoiceSettingsSnapshot stored = record(kInterview, 10000);
    const VoiceSettingsSnapshot dict = VoiceSettingsSnapshot::defaults(kDictation);
    body->showState(state("interview", stored, dict, stored));
    EXPECT_FALSE(body->saveButton()->isEnabled()) << "the draft equals what was applied";

    body->presetButton(VoicePreset::fast)->click();
    EXPECT_TRUE(body->saveButton()->isEnabled());
    QTest::mouseClick(body->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(rig.waitForCalls(1));
    ASSERT_EQ(rig.calls[0].method, QLatin1String(calls::kVoiceApply));
    const VoiceSettingsSnapshot fast = VoiceSettingsSnapshot::preset(VoicePreset::fast, kInterview);
    EXPECT_EQ(sent(rig.calls[0]), fast);
    ASSERT_TRUE(runUntil([&] { return !body->statusText().isEmpty(); }));
    EXPECT_EQ(body->statusText(), QStringLiteral("Saved"));

    body->showState(state("interview", fast, dict, fast));
    EXPECT_FALSE(body->saveButton()->isEnabled());
    EXPECT_EQ(body->statusText(), QStringLiteral("Saved")) << "a push keeps the status line";

    body->intRow(3)->minusButton()->click();
    EXPECT_TRUE(body->statusText().isEmpty()) << "an edit clears the status line";
}

TEST(VoiceSettingsBody, ResetTakesTheDefaultsAndSendsNothing) {
    ScreenRig rig;
    auto* body = rig.mount<VoiceSettingsBody>(WindowKind::voiceSettings, {420, 600});
    const VoiceSettingsSnapshot stored = record(kInterview, 10000);
    body->showState(
        state("interview", stored, VoiceSettingsSnapshot::defaults(kDictation), stored));
    QTest::mouseClick(body->resetButton(), Qt::LeftButton);
    drainEvents(10);
    EXPECT_EQ(*body->draft(), VoiceSettingsSnapshot::defaults(kInterview));
    EXPECT_TRUE(body->saveButton()->isEnabled());
    EXPECT_TRUE(rig.calls.empty());
}

TEST(VoiceSettingsBody, ARefusedSaveShowsTheCodeAndAFailedCallShowsNothing) {
    ScreenRig rig;
    rig.reply = [](const QString&, const Value&) { return Value("bad_args"); };
    auto* body = rig.mount<VoiceSettingsBody>(WindowKind::voiceSettings, {420, 600});
    body->showState(state("interview", VoiceSettingsSnapshot::defaults(kInterview),
                          VoiceSettingsSnapshot::defaults(kDictation)));
    await(body->save());
    EXPECT_EQ(body->statusText(), QStringLiteral("Error: bad_args"));

    rig.reply = [](const QString&, const Value&) { return Value(); };
    await(body->save());
    EXPECT_EQ(body->statusText(), QStringLiteral("Error: ")) << "no result: an empty detail";

    rig.failCalls = true;
    body->presetButton(VoicePreset::accurate)->click();
    await(body->save());
    EXPECT_TRUE(body->statusText().isEmpty()) << "the line stays as the edit left it";
}

TEST(VoiceSettingsBody, ChunkSliderStoresWholeStepsAndShowsTwoDecimals) {
    ScreenRig rig;
    auto* body = rig.mount<VoiceSettingsBody>(WindowKind::voiceSettings, {420, 600});
    body->showState(state("interview", VoiceSettingsSnapshot::defaults(kInterview),
                          VoiceSettingsSnapshot::defaults(kDictation)));
    EXPECT_EQ(body->chunkSlider()->divisions(), 19);
    body->chunkSlider()->userMovedTo(0.62);
    EXPECT_EQ(body->draft()->chunkDurationSeconds(), 0.6);
    EXPECT_EQ(body->chunkSlider()->shownValue(), QStringLiteral("0.60"));
    // The record's JSON carries the clean number.
    EXPECT_EQ(body->draft()->toJson()["chunkDurationSeconds"].dump(), "0.6");
    // A real handle position: the last one is the maximum.
    body->chunkSlider()->slider()->setValue(19);
    EXPECT_EQ(body->draft()->chunkDurationSeconds(), 1.2);
    EXPECT_TRUE(rig.calls.empty()) << "nothing is sent before Save";
}

TEST(VoiceSettingsBody, MinusAndPlusStopAtTheBoundsAndValuesOutsideMoveBack) {
    ScreenRig rig;
    auto* body = rig.mount<VoiceSettingsBody>(WindowKind::voiceSettings, {420, 600});
    struct Case {
        qint64 minFlush;
        bool minus;
        bool plus;
    };
    for (const Case c :
         {Case{4000, false, true}, Case{4999, false, true}, Case{127500, true, false},
          Case{128000, true, false}, Case{200000, true, false}, Case{2000, false, true},
          Case{64000, true, true}}) {
        // A new draft each time: the mode goes through interview.
        body->showState(state("interview", VoiceSettingsSnapshot::defaults(kInterview),
                              VoiceSettingsSnapshot::defaults(kDictation)));
        body->showState(state("whisper", VoiceSettingsSnapshot::defaults(kInterview),
                              record(kDictation, c.minFlush)));
        NumberStepperRow* row = body->intRow(0);
        EXPECT_EQ(row->shownValue(), QString::number(c.minFlush)) << "shown as stored";
        EXPECT_EQ(row->minusButton()->isEnabled(), c.minus) << c.minFlush;
        EXPECT_EQ(row->plusButton()->isEnabled(), c.plus) << c.minFlush;
    }
    // 127500 is below the maximum by less than a step: minus takes one step back.
    body->showState(state("interview", VoiceSettingsSnapshot::defaults(kInterview),
                          VoiceSettingsSnapshot::defaults(kDictation)));
    body->showState(
        state("whisper", VoiceSettingsSnapshot::defaults(kInterview), record(kDictation, 127500)));
    body->intRow(0)->minusButton()->click();
    EXPECT_EQ(body->draft()->minFlushBytes(), 126500);
    body->intRow(0)->plusButton()->click();
    body->intRow(0)->plusButton()->click();  // disabled at 127500: nothing
    EXPECT_EQ(body->draft()->minFlushBytes(), 127500);
}

TEST(VoiceSettingsBody, AgcSwitchEditsTheDraft) {
    ScreenRig rig;
    auto* body = rig.mount<VoiceSettingsBody>(WindowKind::voiceSettings, {420, 600});
    body->showState(state("interview", VoiceSettingsSnapshot::defaults(kInterview),
                          VoiceSettingsSnapshot::defaults(kDictation)));
    ASSERT_TRUE(body->agcSwitch()->isOn()) << "interview defaults have AGC on";
    body->agcSwitch()->click();
    EXPECT_FALSE(body->draft()->systemAgcEnabled());
    EXPECT_FALSE(body->agcSwitch()->isOn());
}

TEST(VoiceSettingsBody, NoTuningInTheStateShowsTheModesDefaults) {
    ScreenRig rig;
    auto* body = rig.mount<VoiceSettingsBody>(WindowKind::voiceSettings, {420, 600});
    body->showState(Json{{"appMode", "whisper"}});
    EXPECT_EQ(*body->draft(), VoiceSettingsSnapshot::defaults(kDictation));
    EXPECT_TRUE(body->saveButton()->isEnabled());
}
