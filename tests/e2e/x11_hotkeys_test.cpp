// Global hotkeys on a real X server: xdotool presses reach the hotkey service through the X11
// grab, whatever the lock keys; rebinding through the hotkeys window's call takes effect at once;
// a combination another client holds is logged while the others keep working.
#include "app/desktop/hotkeys_service.h"
#include "app/platform/hotkeys/platform_global_hotkeys.h"
#include "app/preferences/hotkey_settings_store.h"
#include "app/session/interview_texts.h"
#include "app/windowing/main_window_call_handler.h"
#include "tests/e2e/x11_run.h"
#include "tests/support/desktop_rig.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <QApplication>

using namespace tarvex;
using namespace tarvex::test;
namespace texts = tarvex::interview_texts;

namespace {

// Long enough for a press to travel through the X server to us, had it been grabbed.
constexpr std::chrono::milliseconds kQuietPeriod{600};

struct X11HotkeysFixture : ::testing::Test {
    X11HotkeysFixture() { await(bindings.init()); }
    ~X11HotkeysFixture() override {
        await(service.stop());
        // Later tests start with the lock keys off.
        if (lockIsOn("Num Lock")) xdotool({"key", "Num_Lock"});
        if (lockIsOn("Caps Lock")) xdotool({"key", "Caps_Lock"});
    }

    void start() { await(service.start(rig.targets())); }
    void press(const char* combo) { xdotool({"key", QString::fromLatin1(combo)}); }
    // Presses the capture-exclusion check and waits for its status line.
    bool checkFires() {
        rig.vm().setStatusMessage(QStringLiteral("-"));
        press("ctrl+shift+v");
        return runUntil([&] { return rig.vm().statusMessage() == texts::kCaptureExcluded; });
    }
    bool journalGets(const QString& entry) {
        return runUntil([&] { return rig.journal.entries.contains(entry); });
    }
    bool journalStaysWithout(const QString& entry) {
        runUntil([] { return false; }, kQuietPeriod);
        return !rig.journal.entries.contains(entry);
    }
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

    DesktopRig rig;
    std::unique_ptr<GlobalHotkeys> facility = makePlatformGlobalHotkeys();
    HotkeySettingsStore bindings{rig.session.preferences};
    HotkeysService service{*facility, bindings, rig.shortcuts};
};

}  // namespace

TEST_F(X11HotkeysFixture, TheDefaultBindingsTriggerTheirActions) {
    start();
    ASSERT_EQ(service.registered().size(), 6);

    EXPECT_TRUE(checkFires()) << "Ctrl+Shift+V";
    press("ctrl+shift+h");
    EXPECT_TRUE(runUntil([&] { return !rig.mainWindow.visible; })) << "Ctrl+Shift+H hides";
    press("ctrl+shift+h");
    EXPECT_TRUE(runUntil([&] { return rig.mainWindow.visible; })) << "Ctrl+Shift+H shows";
    press("ctrl+b");
    EXPECT_TRUE(journalGets("windows.openAnswer")) << "Ctrl+B";
    press("ctrl+e");
    EXPECT_TRUE(journalGets("capture")) << "Ctrl+E";
    press("ctrl+shift+s");
    EXPECT_TRUE(runUntil([&] { return rig.vm().isInterviewActive(); })) << "Ctrl+Shift+S";

    await(rig.vm().stopAll());
    await(rig.vm().setAppMode(AppMode::whisper));
    press("ctrl+d");
    EXPECT_TRUE(runUntil([&] { return rig.vm().isWhisperDictationActive(); })) << "Ctrl+D";
}

TEST_F(X11HotkeysFixture, LitLockKeysDoNotStopABinding) {
    start();
    struct Case {
        const char* name;
        QStringList toggles;
    };
    const Case cases[] = {
        {"Num Lock", {"Num_Lock"}},
        {"Caps Lock", {"Caps_Lock"}},
        {"both", {"Num_Lock", "Caps_Lock"}},
    };
    for (const Case& c : cases) {
        for (const QString& key : c.toggles) xdotool({"key", key});
        if (c.toggles.contains("Num_Lock")) {
            ASSERT_TRUE(lockIsOn("Num Lock")) << c.name;
        }
        if (c.toggles.contains("Caps_Lock")) {
            ASSERT_TRUE(lockIsOn("Caps Lock")) << c.name;
        }
        EXPECT_TRUE(checkFires()) << c.name;
        for (const QString& key : c.toggles) xdotool({"key", key});
        EXPECT_FALSE(lockIsOn("Num Lock") || lockIsOn("Caps Lock"));
    }
}

TEST_F(X11HotkeysFixture, ARebindingTakesEffectAtOnceAndTheOldCombinationStops) {
    start();
    EXPECT_EQ(
        call("tarvex.hotkeys.set",
             Value(ValueMap{{"action", "getAnswer"}, {"usbHidUsage", 0x0007000A}, {"ctrl", true}})),
        Value("ok"));
    press("ctrl+b");
    EXPECT_TRUE(journalStaysWithout("windows.openAnswer")) << "the old Ctrl+B still fired";
    press("ctrl+g");
    EXPECT_TRUE(journalGets("windows.openAnswer")) << "the new Ctrl+G did not fire";

    rig.journal.entries.clear();
    EXPECT_EQ(call("tarvex.hotkeys.reset", Value("getAnswer")), Value("ok"));
    press("ctrl+g");
    EXPECT_TRUE(journalStaysWithout("windows.openAnswer")) << "Ctrl+G still fired after reset";
    press("ctrl+b");
    EXPECT_TRUE(journalGets("windows.openAnswer"));
}

TEST_F(X11HotkeysFixture, ACombinationAnotherClientHoldsIsLoggedAndTheOthersWork) {
    QProcess holder;
    holder.start(QStringLiteral(X11_GRAB_KEY_PATH), {"b", "0x4"});  // Control+B
    ASSERT_TRUE(holder.waitForStarted());
    ASSERT_TRUE(runUntil([&] { return holder.readAllStandardOutput().contains("grabbed"); }));

    LogCapture log;
    start();
    EXPECT_EQ(service.registered().size(), 5);
    const QStringList failures = log.lines.filter("[hotkeys] register failed: ");
    ASSERT_EQ(failures.size(), 1) << log.lines.join('\n').toStdString();
    EXPECT_TRUE(failures[0].contains("usage=0x00070005")) << failures[0].toStdString();
    EXPECT_TRUE(failures[0].contains("err=BadAccess")) << failures[0].toStdString();
    EXPECT_TRUE(checkFires()) << "the hotkeys registered after the refused one work";
    press("ctrl+shift+h");
    EXPECT_TRUE(runUntil([&] { return !rig.mainWindow.visible; }));

    holder.kill();
    holder.waitForFinished();
}

TEST_F(X11HotkeysFixture, AHeldCombinationFiresOnce) {
    start();
    xdotool({"keydown", "ctrl+shift+v", "sleep", "1.5", "keyup", "ctrl+shift+v"});
    ASSERT_TRUE(
        runUntil([&] { return rig.journal.entries.contains("host.get_exclude_from_capture"); }));
    runUntil([] { return false; }, kQuietPeriod);
    EXPECT_EQ(rig.journal.entries.count("host.get_exclude_from_capture"), 1);
}
