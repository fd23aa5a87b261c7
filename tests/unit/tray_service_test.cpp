// The tray service over a fake tray, with the real session and shortcuts: the menu, the icon and
// what each entry does.
#include "app/desktop/tray_service.h"
#include "app/platform/tray/qt_tray_facility.h"
#include "app/session/interview_texts.h"
#include "tests/support/desktop_rig.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <QIcon>

using namespace tarvex;
using namespace tarvex::test;
namespace texts = tarvex::interview_texts;

namespace {

struct TrayFixture : ::testing::Test {
    // Channel calls still in flight (the session's captures) are answered before the test ends,
    // so none of them is left suspended.
    void TearDown() override { drainEvents(); }
    void start() { await(service.start(rig.targets())); }
    void click(const char* key) { ASSERT_TRUE(tray.click(QString::fromLatin1(key))) << key; }

    DesktopRig rig;
    FakeTrayFacility tray{rig.journal};
    std::optional<int> exitCode;
    TrayService service{tray, rig.shortcuts, [this](int code) {
                            rig.journal.add(QStringLiteral("exit %1").arg(code));
                            exitCode = code;
                        }};
};

}  // namespace

TEST_F(TrayFixture, StartSetsIconTooltipAndTheElevenEntryMenu) {
    start();
    EXPECT_TRUE(service.isStarted());
    EXPECT_EQ(rig.journal.entries,
              QStringList({"tray.listen", "tray.icon", "tray.tooltip", "tray.menu"}));
    EXPECT_EQ(tray.iconPath, TrayService::kIconPath);
    EXPECT_EQ(tray.toolTip, "Tarvex");

    struct Entry {
        const char* key;
        const char* label;
    };
    const Entry expected[] = {
        {"toggle_overlay", "Показать / скрыть"},
        {"primary_action", "Start / Stop"},
        {"get_answer", "Получить подсказку"},
        {"smart_capture", "Smart Capture (Ctrl+E)"},
        {"verify_invisibility", "Verify invisibility (Ctrl+Shift+V)"},
        {nullptr, nullptr},
        {"open_answer", "Открыть Подсказку"},
        {"open_history", "Открыть Историю"},
        {"open_settings", "Открыть Settings"},
        {nullptr, nullptr},
        {"quit", "Выйти"},
    };
    ASSERT_EQ(tray.menu.size(), 11);
    QSet<int> ids;
    for (int i = 0; i < 11; ++i) {
        const TrayMenuItem& item = tray.menu[i];
        ids << item.id;
        if (!expected[i].key) {
            EXPECT_TRUE(item.separator) << i;
            EXPECT_TRUE(item.disabled) << i;
            continue;
        }
        EXPECT_FALSE(item.separator) << i;
        EXPECT_FALSE(item.disabled) << i;
        EXPECT_EQ(item.key, QString::fromUtf8(expected[i].key)) << i;
        EXPECT_EQ(item.label, QString::fromUtf8(expected[i].label)) << i;
    }
    EXPECT_EQ(ids.size(), 11) << "every entry has its own id";
}

TEST_F(TrayFixture, AFailedIconLeavesTooltipMenuAndStartedState) {
    tray.failIcon = true;
    LogCapture log;
    start();
    EXPECT_TRUE(service.isStarted());
    EXPECT_EQ(tray.toolTip, "Tarvex");
    EXPECT_EQ(tray.menu.size(), 11);
    EXPECT_TRUE(log.contains("[tray] setting the icon failed: icon refused"));
}

TEST_F(TrayFixture, WithoutASystemTrayTheServiceStartsAndSaysSoOnce) {
    tray.available = false;
    LogCapture log;
    start();
    start();
    EXPECT_TRUE(service.isStarted());
    EXPECT_EQ(log.lines.filter("[tray] no system tray").size(), 1);
}

TEST_F(TrayFixture, EitherButtonOpensTheSameMenu) {
    start();
    rig.journal.entries.clear();
    tray.send({TrayEventKind::leftMouseDown, 0});
    tray.send({TrayEventKind::rightMouseDown, 0});
    EXPECT_EQ(rig.journal.entries, QStringList({"tray.popup", "tray.popup"}));
}

struct EntryCase {
    const char* key;
    QStringList journal;
};

class TrayEntry : public TrayFixture, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(TrayEntry, RunsItsSubwindowAction) {
    start();
    rig.journal.entries.clear();
    click(GetParam().key);
    EXPECT_TRUE(runUntil([&] { return rig.journal.entries.size() >= GetParam().journal.size(); }));
    drainEvents();
    EXPECT_EQ(rig.journal.entries, GetParam().journal);
}

INSTANTIATE_TEST_SUITE_P(Menu, TrayEntry,
                         ::testing::Values(EntryCase{"open_answer", {"windows.openAnswer"}},
                                           EntryCase{"open_history", {"windows.openHistory"}},
                                           EntryCase{"open_settings", {"windows.openSettings"}},
                                           EntryCase{"toggle_overlay",
                                                     {"windows.closeAll", "wm.hide"}},
                                           EntryCase{"smart_capture",
                                                     {"wm.hide", "capture", "wm.show", "wm.focus",
                                                      "windows.openAnswer"}}),
                         [](const auto& p) { return std::string(p.param.key); });

TEST_F(TrayFixture, SessionEntriesActOnTheSession) {
    start();
    click("get_answer");
    EXPECT_TRUE(runUntil([&] { return rig.vm().statusMessage() == texts::kStartInterviewFirst; }));
    EXPECT_TRUE(rig.journal.entries.contains("windows.openAnswer"));

    rig.protection = DesktopRig::Protection::notExcluded;
    click("verify_invisibility");
    EXPECT_TRUE(runUntil([&] { return rig.vm().statusMessage() == texts::kCaptureNotExcluded; }));

    click("primary_action");
    EXPECT_TRUE(runUntil([&] { return rig.vm().isInterviewActive(); }));
}

TEST_F(TrayFixture, AnswerAndCaptureEntriesDoNothingInDictationMode) {
    start();
    await(rig.vm().setAppMode(AppMode::whisper));
    rig.journal.entries.clear();
    const QString status = rig.vm().statusMessage();
    click("get_answer");
    click("smart_capture");
    drainEvents(20);
    EXPECT_TRUE(rig.journal.entries.isEmpty()) << rig.journal.entries.join(", ").toStdString();
    EXPECT_EQ(rig.vm().statusMessage(), status);
}

TEST_F(TrayFixture, UnknownItemsAndClicksAfterStopDoNothing) {
    start();
    rig.journal.entries.clear();
    tray.send({TrayEventKind::menuItemClick, 9999});
    drainEvents();
    EXPECT_TRUE(rig.journal.entries.isEmpty());

    auto listener = tray.listener;  // a click already on its way when the tray stops
    await(service.stop());
    EXPECT_EQ(rig.journal.entries, QStringList({"tray.unlisten", "tray.destroy"}));
    EXPECT_TRUE(tray.iconPath.isEmpty());
    rig.journal.entries.clear();
    for (const TrayMenuItem& item : tray.menu)
        if (item.key == "open_answer") listener({TrayEventKind::menuItemClick, item.id});
    await(service.handleMenuClick("open_settings"));
    drainEvents();
    EXPECT_TRUE(rig.journal.entries.isEmpty());
}

TEST_F(TrayFixture, QuitStopsTheInterviewRemovesTheIconThenExitsWithZero) {
    start();
    rig.session.startInterview();
    ASSERT_TRUE(rig.vm().isInterviewActive());
    rig.journal.entries.clear();
    click("quit");
    ASSERT_TRUE(runUntil([&] { return exitCode.has_value(); }));
    EXPECT_EQ(*exitCode, 0);
    EXPECT_FALSE(rig.vm().isInterviewActive());
    EXPECT_FALSE(rig.session.ws->isConnected());
    EXPECT_EQ(rig.journal.entries, QStringList({"tray.unlisten", "tray.destroy", "exit 0"}));
    EXPECT_FALSE(service.isStarted());
}

// The windows' way out on a desktop without a tray is the same Quit.
TEST_F(TrayFixture, QuitFromAWindowIsTheMenusQuitAndTheTrayIsAskedEachTime) {
    tray.available = false;
    start();
    EXPECT_FALSE(service.trayAvailable());
    tray.available = true;
    EXPECT_TRUE(service.trayAvailable()) << "a tray that appears later counts";
    rig.session.startInterview();
    rig.journal.entries.clear();
    await(service.quit());
    ASSERT_TRUE(exitCode.has_value());
    EXPECT_EQ(*exitCode, 0);
    EXPECT_FALSE(rig.vm().isInterviewActive());
    EXPECT_FALSE(rig.session.ws->isConnected());
    EXPECT_EQ(rig.journal.entries, QStringList({"tray.unlisten", "tray.destroy", "exit 0"}));
}

// The real tray facility loads the icon compiled into the program and refuses a missing one.
TEST(QtTray, LoadsTheBuiltInIconAndRefusesAMissingOne) {
    QtTrayFacility tray;
    EXPECT_FALSE(QIcon(TrayService::kIconPath).isNull());
    EXPECT_NO_THROW(tray.setIcon(TrayService::kIconPath));
    EXPECT_THROW(tray.setIcon(":/tarvex/tray/missing.png"), std::runtime_error);
    tray.destroy();
}
