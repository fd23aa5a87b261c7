// The hotkeys window's screen against a probe main window, and the key-to-usage tables.
#include "app/ui/widgets/elided_label.h"
#include "app/ui/widgets/hid_usage_of_key.h"
#include "app/ui/widgets/tiny_action_button.h"
#include "app/ui/windows/hotkeys_settings_window.h"
#include "tests/ui/screens_rig.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QShortcut>
#include <QTest>

using namespace tarvex;
using namespace tarvex::test;
using namespace tarvex::ui;

namespace {

using Json = nlohmann::ordered_json;

Json hotkeysState() {
    Json all = Json::object();
    all["toggleOverlay"] = {{"usbHidUsage", 0x70005}, {"ctrl", true}, {"display", "Ctrl+B"}};
    all["getAnswer"] = {{"usbHidUsage", 0x70008}, {"ctrl", true}, {"display", "Ctrl+E"}};
    return Json{{"hotkeys", all}};
}

struct HotkeysRig : ScreenRig {
    explicit HotkeysRig(bool withMainWindow = true) : ScreenRig(withMainWindow) {
        body = mount<HotkeysSettingsBody>(WindowKind::hotkeysSettings, {460, 420});
        // The frame's own Escape, as the subwindow root has it.
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), frame.get());
        escape->setContext(Qt::WindowShortcut);
        QObject::connect(escape, &QShortcut::activated, [this] { ++frameEscapes; });
        body->showState(hotkeysState());
        frame->activateWindow();
        drainEvents();
    }
    void press(int key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyPress(QApplication::focusWidget() ? QApplication::focusWidget() : body,
                        Qt::Key(key), modifiers);
        QTest::keyRelease(QApplication::focusWidget() ? QApplication::focusWidget() : body,
                          Qt::Key(key), modifiers);
    }
    HotkeysSettingsBody* body = nullptr;
    int frameEscapes = 0;
};

}  // namespace

TEST(HotkeysSettingsBody, ShowsTheReportedBindingsOrADash) {
    HotkeysRig rig;
    EXPECT_EQ(rig.body->row(HotkeyAction::toggleOverlay).binding->fullText(),
              QStringLiteral("Ctrl+B"));
    EXPECT_EQ(rig.body->row(HotkeyAction::smartCapture).binding->fullText(), QStringLiteral("-"));
    EXPECT_EQ(rig.body->row(HotkeyAction::getAnswer).name->fullText(), QStringLiteral("Get hint"));
}

TEST(HotkeysSettingsBody, RecordsCtrlShiftKAsItsUsageWithTheModifiersHeld) {
    HotkeysRig rig;
    QTest::mouseClick(rig.body->row(HotkeyAction::getAnswer).record, Qt::LeftButton);
    EXPECT_EQ(rig.body->recordingAction(), HotkeyAction::getAnswer);
    EXPECT_EQ(rig.body->row(HotkeyAction::getAnswer).binding->fullText(), QStringLiteral("Press…"));
    EXPECT_EQ(rig.body->row(HotkeyAction::getAnswer).record->label(), QStringLiteral("Cancel"));
    rig.press(Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(rig.waitForCalls(1));
    EXPECT_EQ(rig.calls[0].method, QLatin1String(calls::kHotkeysSet));
    EXPECT_EQ(rig.calls[0].argument, Value(ValueMap{{"action", "getAnswer"},
                                                    {"usbHidUsage", int64_t(0x0007000E)},
                                                    {"ctrl", true},
                                                    {"shift", true},
                                                    {"alt", false},
                                                    {"meta", false}}))
        << rig.calls[0].argument.debugString().toStdString();
    ASSERT_TRUE(runUntil([&] { return !rig.body->recordingAction(); }));
    EXPECT_EQ(rig.body->resultText(), QStringLiteral("Saved"));
    EXPECT_TRUE(rig.body->resultIsSaved());
    EXPECT_EQ(rig.body->row(HotkeyAction::getAnswer).binding->fullText(), QStringLiteral("Ctrl+E"))
        << "the row shows what the main window pushes, not what was pressed";
}

TEST(HotkeysSettingsBody, ModifierKeysAloneWaitForTheKeyTheyGoWith) {
    HotkeysRig rig;
    QTest::mouseClick(rig.body->row(HotkeyAction::toggleOverlay).record, Qt::LeftButton);
    QWidget* target = QApplication::focusWidget();
    ASSERT_EQ(target, rig.body) << "the recorder has the keys";
    QTest::keyPress(target, Qt::Key_Control);
    QTest::keyPress(target, Qt::Key_Alt, Qt::ControlModifier);
    drainEvents(10);
    EXPECT_TRUE(rig.calls.empty());
    EXPECT_EQ(rig.body->recordingAction(), HotkeyAction::toggleOverlay);
    QTest::keyPress(target, Qt::Key_F5, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(rig.waitForCalls(1));
    EXPECT_EQ(rig.calls[0].argument.toMap().find("usbHidUsage")->toInt64(), 0x0007003E);
    EXPECT_TRUE(rig.calls[0].argument.toMap().find("alt")->toBool());
}

TEST(HotkeysSettingsBody, RepliesBecomeTheirMessagesAndEndRecording) {
    struct Case {
        Value reply;
        const char* line;
    };
    for (const Case& c : {Case{"need_modifier", "Add a modifier (Ctrl/Alt/Shift/Win)"},
                          Case{"duplicate", "This binding is already used"},
                          Case{"reserved", "This system shortcut is not available"},
                          Case{"bad_binding", "Error: bad_binding"}, Case{Value(), "Error: "}}) {
        HotkeysRig rig;
        rig.reply = [&c](const QString&, const Value&) { return c.reply; };
        QTest::mouseClick(rig.body->row(HotkeyAction::toggleOverlay).record, Qt::LeftButton);
        rig.press(Qt::Key_K);
        ASSERT_TRUE(runUntil([&] { return !rig.body->recordingAction(); })) << c.line;
        EXPECT_EQ(rig.body->resultText(), QString::fromUtf8(c.line));
        EXPECT_FALSE(rig.body->resultIsSaved());
        ASSERT_EQ(rig.calls.size(), 1u);
        EXPECT_EQ(rig.calls[0].argument.toMap().find("ctrl")->toBool(true), false);
    }
}

TEST(HotkeysSettingsBody, EscapeCancelsRecordingWithoutACallAndOtherwisePassesOn) {
    HotkeysRig rig;
    QTest::mouseClick(rig.body->row(HotkeyAction::smartCapture).record, Qt::LeftButton);
    rig.press(Qt::Key_Escape);
    drainEvents(10);
    EXPECT_FALSE(rig.body->recordingAction());
    EXPECT_TRUE(rig.calls.empty());
    EXPECT_EQ(rig.frameEscapes, 0) << "while recording, Escape belongs to the recorder";
    rig.press(Qt::Key_Escape);
    EXPECT_EQ(rig.frameEscapes, 1) << "not recording: the window's Escape works";
}

TEST(HotkeysSettingsBody, RecordOnAnotherRowMovesTheRecordingAndRecordAgainStopsIt) {
    HotkeysRig rig;
    QTest::mouseClick(rig.body->row(HotkeyAction::toggleOverlay).record, Qt::LeftButton);
    QTest::mouseClick(rig.body->row(HotkeyAction::getAnswer).record, Qt::LeftButton);
    EXPECT_EQ(rig.body->recordingAction(), HotkeyAction::getAnswer);
    EXPECT_EQ(rig.body->row(HotkeyAction::toggleOverlay).binding->fullText(),
              QStringLiteral("Ctrl+B"));
    QTest::mouseClick(rig.body->row(HotkeyAction::getAnswer).record, Qt::LeftButton);
    EXPECT_FALSE(rig.body->recordingAction());
    EXPECT_TRUE(rig.calls.empty());
}

TEST(HotkeysSettingsBody, WithoutAMainWindowAKeyPressEndsWithAnEmptyError) {
    HotkeysRig rig(false);
    QTest::mouseClick(rig.body->row(HotkeyAction::dictationToggle).record, Qt::LeftButton);
    rig.press(Qt::Key_D, Qt::AltModifier);
    ASSERT_TRUE(runUntil([&] { return !rig.body->recordingAction(); }));
    EXPECT_EQ(rig.body->resultText(), QStringLiteral("Error: "));
    EXPECT_TRUE(rig.calls.empty());
}

TEST(HotkeysSettingsBody, AFailedCallLeavesTheRowRecordingAndAFailedResetChangesNothing) {
    HotkeysRig rig;
    rig.failCalls = true;
    QTest::mouseClick(rig.body->row(HotkeyAction::getAnswer).record, Qt::LeftButton);
    rig.press(Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(rig.waitForCalls(1));
    drainEvents(10);
    EXPECT_EQ(rig.body->recordingAction(), HotkeyAction::getAnswer);
    EXPECT_TRUE(rig.body->resultText().isEmpty());

    QTest::mouseClick(rig.body->row(HotkeyAction::getAnswer).reset, Qt::LeftButton);
    ASSERT_TRUE(rig.waitForCalls(2));
    drainEvents(10);
    EXPECT_TRUE(rig.body->resultText().isEmpty());
    EXPECT_EQ(rig.body->recordingAction(), HotkeyAction::getAnswer)
        << "reset leaves recording alone";
}

TEST(HotkeysSettingsBody, ResetSendsTheActionAndShowsItsOutcome) {
    HotkeysRig rig;
    QTest::mouseClick(rig.body->row(HotkeyAction::smartCapture).reset, Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return !rig.body->resultText().isEmpty(); }));
    EXPECT_EQ(rig.calls[0].method, QLatin1String(calls::kHotkeysReset));
    EXPECT_EQ(rig.calls[0].argument, Value("smartCapture"));
    EXPECT_EQ(rig.body->resultText(), QStringLiteral("Reset"));
    EXPECT_FALSE(rig.body->resultIsSaved());

    rig.reply = [](const QString&, const Value&) { return Value("bad_args"); };
    QTest::mouseClick(rig.body->row(HotkeyAction::smartCapture).reset, Qt::LeftButton);
    ASSERT_TRUE(
        runUntil([&] { return rig.body->resultText() == QStringLiteral("Error: bad_args"); }));
}

TEST(HotkeysSettingsBody, KeyRepeatsAndReleasesAreSwallowedWhileRecording) {
    HotkeysRig rig;
    QTest::mouseClick(rig.body->row(HotkeyAction::getAnswer).record, Qt::LeftButton);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier, QStringLiteral("k"), true);
    QApplication::sendEvent(rig.body, &repeat);
    drainEvents(10);
    EXPECT_TRUE(repeat.isAccepted());
    EXPECT_TRUE(rig.calls.empty());
    EXPECT_EQ(rig.body->recordingAction(), HotkeyAction::getAnswer);
}

TEST(HidUsageOfKey, PhysicalKeysOnEachPlatformAndTheUsLayoutFallback) {
    struct Case {
        const char* what;
        std::optional<qint64> got;
        std::optional<qint64> expected;
    };
    const std::vector<Case> cases = {
        {"X11 K (keycode 45)", hidUsageFromX11Keycode(45), 0x0007000E},
        {"X11 Escape (9)", hidUsageFromX11Keycode(9), 0x00070029},
        {"X11 F12 (96)", hidUsageFromX11Keycode(96), 0x00070045},
        {"X11 Right Ctrl (105)", hidUsageFromX11Keycode(105), 0x000700E4},
        {"X11 Super (133)", hidUsageFromX11Keycode(133), 0x000700E3},
        {"X11 unknown", hidUsageFromX11Keycode(3), std::nullopt},
        {"Windows K (0x25)", hidUsageFromWindowsScanCode(0x25), 0x0007000E},
        {"Windows Right Ctrl (E0 1D)", hidUsageFromWindowsScanCode(0x11D), 0x000700E4},
        {"Windows Left Ctrl (1D)", hidUsageFromWindowsScanCode(0x1D), 0x000700E0},
        {"Windows keypad Enter", hidUsageFromWindowsScanCode(0x11C), 0x00070058},
        {"Windows Num Lock (E0 45)", hidUsageFromWindowsScanCode(0x145), 0x00070053},
        {"Windows Pause (45)", hidUsageFromWindowsScanCode(0x45), 0x00070048},
        {"Qt K", hidUsageFromQtKey(Qt::Key_K, false), 0x0007000E},
        {"Qt 0", hidUsageFromQtKey(Qt::Key_0, false), 0x00070027},
        {"Qt ! is Shift+1", hidUsageFromQtKey(Qt::Key_Exclam, false), 0x0007001E},
        {"Qt keypad 0", hidUsageFromQtKey(Qt::Key_0, true), 0x00070062},
        {"Qt F24", hidUsageFromQtKey(Qt::Key_F24, false), 0x00070073},
        {"Qt Shift alone", hidUsageFromQtKey(Qt::Key_Shift, false), 0x000700E1},
        {"Qt Cyrillic letter", hidUsageFromQtKey(Qt::Key(0x041B), false), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST(HidUsageOfKey, TheNativeScanCodeWinsOverTheLayoutsKey) {
    // A Russian layout reports the K key as the letter Л (U+041B); the physical key is still K.
    const QKeyEvent russianK(QEvent::KeyPress, Qt::Key(0x041B), Qt::ControlModifier, 45, 0, 0);
    EXPECT_EQ(hidUsageOfKeyEvent(russianK, QStringLiteral("xcb")), 0x0007000E);
    const QKeyEvent windowsK(QEvent::KeyPress, Qt::Key(0x041B), Qt::ControlModifier, 0x25, 0, 0);
    EXPECT_EQ(hidUsageOfKeyEvent(windowsK, QStringLiteral("windows")), 0x0007000E);
    const QKeyEvent noNative(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(hidUsageOfKeyEvent(noNative, QStringLiteral("offscreen")), 0x0007000E);
}
