// The hotkey service over a recording hotkey facility, with the real session, stores and call
// handler: what is registered and in which order, what a refusal leaves behind, rebinding, and
// what each hotkey does in each mode.
#include "app/desktop/hotkeys_service.h"
#include "app/preferences/hotkey_settings_store.h"
#include "app/session/interview_texts.h"
#include "app/windowing/main_window_call_handler.h"
#include "tests/support/desktop_rig.h"
#include "tests/support/fake_hotkeys.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace tarvex;
using namespace tarvex::test;
namespace texts = tarvex::interview_texts;

namespace {

const QString kToggle = "ctrl+shift+0x7000b";
const QString kPrimary = "ctrl+shift+0x70016";
const QString kGetAnswer = "ctrl+0x70005";
const QString kDictation = "ctrl+0x70007";
const QString kSmartCapture = "ctrl+0x70008";
const QString kVerify = "ctrl+shift+0x70019";

struct HotkeysFixture : ::testing::Test {
    HotkeysFixture() { await(bindings.init()); }
    // Channel calls still in flight (the session's captures) are answered before the test ends,
    // so none of them is left suspended.
    void TearDown() override { drainEvents(); }

    void start() { await(service.start(rig.targets())); }
    // What the hotkeys window's "set" call does in the main window.
    Value call(const char* method, Value argument) {
        MainWindowCallHandler::Services s;
        s.hotkeys = &bindings;
        s.restartHotkeys = [this]() -> QCoro::Task<> { return restart(); };
        MainWindowCallHandler handler(std::move(s));
        return await(handler.handle(QString::fromLatin1(method), std::move(argument)));
    }
    QCoro::Task<> restart() {
        co_await service.stop();
        co_await service.start(rig.targets());
    }
    QStringList registrations() const { return facility.journal.filter("register "); }

    DesktopRig rig;
    RecordingGlobalHotkeys facility;
    HotkeySettingsStore bindings{rig.session.preferences};
    HotkeysService service{facility, bindings, rig.shortcuts};
};

}  // namespace

TEST_F(HotkeysFixture, RegistersTheSixHotkeysInOrderAfterReleasingEverything) {
    start();
    EXPECT_EQ(facility.journal,
              QStringList({"unregisterAll", "register " + kToggle, "register " + kPrimary,
                           "register " + kGetAnswer, "register " + kDictation,
                           "register " + kSmartCapture, "register " + kVerify}));
    ASSERT_EQ(service.registered().size(), 6);
    QSet<QString> identifiers;
    for (const HotKey& key : service.registered()) {
        identifiers << key.identifier;
        EXPECT_EQ(key.scope, HotKeyScope::system);
    }
    EXPECT_EQ(identifiers.size(), 6) << "every registration has its own identifier";
}

TEST_F(HotkeysFixture, StoredBindingsReplaceTheDefaults) {
    await(bindings.write(HotkeyAction::getAnswer,
                         HotkeyBinding{.usbHidUsage = 0x0007000A, .ctrl = true, .alt = true}));
    start();
    ASSERT_EQ(registrations().size(), 6);
    EXPECT_EQ(registrations()[2], "register ctrl+alt+0x7000a");
}

TEST_F(HotkeysFixture, ARefusedCombinationIsLoggedAndTheOthersStillWork) {
    facility.refuse = [](const HotKey& key) { return key.usbHidUsage == 0x00070005; };
    LogCapture log;
    start();
    EXPECT_EQ(registrations().size(), 6) << "every hotkey is tried";
    EXPECT_EQ(service.registered().size(), 5);
    const QStringList failures = log.lines.filter("[hotkeys] register failed: ");
    ASSERT_EQ(failures.size(), 1);
    static const QRegularExpression line(
        R"(^\[hotkeys\] register failed: \{id=[0-9a-f-]{36}, usage=0x00070005, )"
        R"(modifiers=control, scope=system\} err=taken by another program$)");
    EXPECT_TRUE(line.match(failures[0]).hasMatch()) << failures[0].toStdString();

    // The hotkey registered after the refused one works.
    EXPECT_TRUE(facility.press(kVerify));
    EXPECT_TRUE(runUntil([&] { return rig.vm().statusMessage() == texts::kCaptureExcluded; }));
}

TEST_F(HotkeysFixture, ABindingOnAFixedCombinationLosesToTheFixedHotkey) {
    await(bindings.write(HotkeyAction::getAnswer,
                         HotkeyBinding{.usbHidUsage = 0x00070016, .ctrl = true, .shift = true}));
    LogCapture log;
    start();
    EXPECT_EQ(service.registered().size(), 5);
    EXPECT_EQ(log.lines.filter("err=taken by this program").size(), 1);
    // The combination runs the primary action, not the get-answer action.
    EXPECT_TRUE(facility.press(kPrimary));
    EXPECT_TRUE(runUntil([&] { return rig.vm().isInterviewActive(); }));
    EXPECT_FALSE(rig.journal.entries.contains("windows.openAnswer"));
}

TEST_F(HotkeysFixture, StartAndStopDoNothingTwiceAndStopReleasesWhatWasRegistered) {
    facility.refuse = [](const HotKey& key) { return key.usbHidUsage == 0x00070008; };
    start();
    start();
    EXPECT_EQ(facility.journal.count("unregisterAll"), 1);
    facility.journal.clear();
    await(service.stop());
    await(service.stop());
    EXPECT_EQ(facility.journal, QStringList({"unregister " + kToggle, "unregister " + kPrimary,
                                             "unregister " + kGetAnswer, "unregister " + kDictation,
                                             "unregister " + kVerify}));
    EXPECT_FALSE(service.isStarted());
    EXPECT_TRUE(service.registered().isEmpty());
    EXPECT_TRUE(facility.combinations().isEmpty());
}

TEST_F(HotkeysFixture, FailuresToReleaseAreIgnored) {
    facility.failUnregister = true;
    start();
    EXPECT_EQ(service.registered().size(), 6) << "a failed release-all does not stop the start";
    await(service.stop());
    EXPECT_EQ(facility.journal.filter("unregister ").size(), 6) << "each one is still tried";
    EXPECT_TRUE(service.registered().isEmpty());
    EXPECT_FALSE(service.isStarted());
}

TEST_F(HotkeysFixture, ARebindingTakesEffectAtOnceAndTheOldCombinationStops) {
    start();
    const Value set =
        call("tarvex.hotkeys.set",
             Value(ValueMap{{"action", "getAnswer"}, {"usbHidUsage", 0x0007000A}, {"ctrl", true}}));
    EXPECT_EQ(set, Value("ok"));
    EXPECT_TRUE(service.isStarted());
    EXPECT_FALSE(facility.press(kGetAnswer)) << "the old combination is released";
    EXPECT_TRUE(facility.press("ctrl+0x7000a"));
    EXPECT_TRUE(runUntil([&] { return rig.journal.entries.contains("windows.openAnswer"); }));

    // A refused change neither stores nor restarts anything.
    facility.journal.clear();
    EXPECT_EQ(
        call("tarvex.hotkeys.set",
             Value(ValueMap{{"action", "getAnswer"}, {"usbHidUsage", 0x00070008}, {"ctrl", true}})),
        Value("duplicate"));
    EXPECT_TRUE(facility.journal.isEmpty());

    EXPECT_EQ(call("tarvex.hotkeys.reset", Value("getAnswer")), Value("ok"));
    EXPECT_TRUE(facility.press(kGetAnswer));
    EXPECT_FALSE(facility.press("ctrl+0x7000a"));
    EXPECT_EQ(facility.combinations().size(), 6);
}

TEST_F(HotkeysFixture, PressesAfterStopDoNothing) {
    start();
    GlobalHotkeys::Handler verify;
    for (const auto& [identifier, entry] : facility.live)
        if (RecordingGlobalHotkeys::combination(entry.first) == kVerify) verify = entry.second;
    ASSERT_TRUE(verify);
    await(service.stop());
    verify();  // a press the system delivered just before the release
    drainEvents();
    EXPECT_FALSE(rig.journal.entries.contains("host.get_exclude_from_capture"));
}

// ---- what each hotkey does ---------------------------------------------------------------

TEST_F(HotkeysFixture, GetAnswerOpensTheAnswerWindowThenAsksInInterviewModeOnly) {
    start();
    ASSERT_TRUE(facility.press(kGetAnswer));
    ASSERT_TRUE(runUntil([&] { return rig.vm().statusMessage() == texts::kStartInterviewFirst; }));
    EXPECT_TRUE(rig.journal.entries.contains("windows.openAnswer"));

    rig.journal.entries.clear();
    await(rig.vm().setAppMode(AppMode::whisper));
    const QString before = rig.vm().statusMessage();
    ASSERT_TRUE(facility.press(kGetAnswer));
    drainEvents();
    EXPECT_TRUE(rig.journal.entries.isEmpty());
    EXPECT_EQ(rig.vm().statusMessage(), before);
}

TEST_F(HotkeysFixture, GetAnswerDoesNothingWhileAnAnswerIsLoading) {
    start();
    rig.answerInFlight();
    ASSERT_TRUE(rig.vm().isAnswerLoading());
    ASSERT_TRUE(rig.session.waitForFrames("get_answer", 1));
    ASSERT_TRUE(facility.press(kGetAnswer));
    drainEvents(20);
    EXPECT_FALSE(rig.journal.entries.contains("windows.openAnswer"));
    EXPECT_EQ(rig.session.frames("get_answer").size(), 1u);
}

TEST_F(HotkeysFixture, DictationHotkeyWorksInDictationModeOnly) {
    start();
    ASSERT_TRUE(facility.press(kDictation));
    drainEvents(20);
    EXPECT_FALSE(rig.vm().isInterviewActive());
    EXPECT_EQ(rig.session.peer.last(), nullptr) << "nothing connects in interview mode";

    await(rig.vm().setAppMode(AppMode::whisper));
    ASSERT_TRUE(facility.press(kDictation));
    EXPECT_TRUE(runUntil([&] { return rig.vm().isWhisperDictationActive(); }));
}

TEST_F(HotkeysFixture, PrimaryActionHotkeyStartsAndStopsTheInterview) {
    start();
    ASSERT_TRUE(facility.press(kPrimary));
    // The start has run to its end once system audio runs too.
    ASSERT_TRUE(
        runUntil([&] { return rig.vm().isInterviewActive() && rig.vm().isSystemAudioActive(); }));
    drainEvents();
    ASSERT_TRUE(facility.press(kPrimary));
    EXPECT_TRUE(runUntil([&] { return !rig.vm().isInterviewActive(); }));
}

TEST_F(HotkeysFixture, SmartCaptureHotkeyCapturesInInterviewModeOnly) {
    start();
    await(rig.vm().setAppMode(AppMode::whisper));
    ASSERT_TRUE(facility.press(kSmartCapture));
    drainEvents(20);
    EXPECT_FALSE(rig.journal.entries.contains("capture"));

    await(rig.vm().setAppMode(AppMode::interview));
    ASSERT_TRUE(facility.press(kSmartCapture));
    EXPECT_TRUE(runUntil([&] { return rig.journal.entries.contains("capture"); }));
}

struct ProtectionCase {
    const char* name;
    DesktopRig::Protection protection;
    const QString& status;
};

class CaptureCheckHotkey : public HotkeysFixture,
                           public ::testing::WithParamInterface<ProtectionCase> {};

TEST_P(CaptureCheckHotkey, SetsTheStatusLineForTheHostsAnswer) {
    rig.protection = GetParam().protection;
    start();
    LogCapture log;
    const int before = rig.session.notifications;
    ASSERT_TRUE(facility.press(kVerify));
    ASSERT_TRUE(runUntil([&] { return rig.vm().statusMessage() == GetParam().status; }));
    EXPECT_GT(rig.session.notifications, before);
    EXPECT_TRUE(log.contains("[capture_protection] check: " + GetParam().status));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, CaptureCheckHotkey,
    ::testing::Values(ProtectionCase{"excluded", DesktopRig::Protection::excluded,
                                     texts::kCaptureExcluded},
                      ProtectionCase{"notExcluded", DesktopRig::Protection::notExcluded,
                                     texts::kCaptureNotExcluded},
                      ProtectionCase{"noAnswer", DesktopRig::Protection::noAnswer,
                                     texts::kCaptureVerifyUnsupported},
                      ProtectionCase{"noChannel", DesktopRig::Protection::channelMissing,
                                     texts::kCaptureVerifyUnsupported}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(HotkeysFixture, OverlayHotkeyHidesAfterClosingSubwindowsAndShowsOnTop) {
    start();
    rig.journal.entries.clear();
    ASSERT_TRUE(facility.press(kToggle));
    ASSERT_TRUE(runUntil([&] { return !rig.mainWindow.visible; }));
    EXPECT_EQ(rig.journal.entries, QStringList({"windows.closeAll", "wm.hide"}));

    rig.journal.entries.clear();
    ASSERT_TRUE(facility.press(kToggle));
    ASSERT_TRUE(runUntil([&] { return rig.mainWindow.visible; }));
    EXPECT_EQ(rig.journal.entries, QStringList({"wm.show", "wm.focus", "wm.alwaysOnTop"}));
}

TEST_F(HotkeysFixture, OverlayToggleGoesOnPastFailuresOfItsSideSteps) {
    start();
    rig.windows.failClose = true;
    ASSERT_TRUE(facility.press(kToggle));
    EXPECT_TRUE(runUntil([&] { return !rig.mainWindow.visible; }))
        << "a subwindow that will not close does not keep the overlay up";
    rig.mainWindow.failAlwaysOnTop = true;
    ASSERT_TRUE(facility.press(kToggle));
    EXPECT_TRUE(runUntil([&] { return rig.mainWindow.visible; }));
    EXPECT_FALSE(rig.mainWindow.alwaysOnTop);
}
