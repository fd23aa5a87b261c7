// Keeping our windows out of screen capture: the decision rules, and the exclusion set again
// whenever the platform may have dropped it.
#include "app/platform/channels/method_channel.h"
#include "host/backends/recording_backends.h"
#include "host/channels/capture_exclusion_keeper.h"
#include "host/channels/capture_protection_channel.h"
#include "tests/support/await.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

using namespace tarvex;
using namespace tarvex::host;
using tarvex::test::await;
using tarvex::test::drainEvents;

TEST(CaptureExclusionRules, OnlyWindows10Version2004AndLaterCanExclude) {
    struct Case {
        std::uint32_t major, minor, build;
        bool excludes;
    };
    const Case cases[] = {
        {10, 0, 19041, true},   // 2004
        {10, 0, 19045, true},   // 22H2
        {10, 0, 22631, true},   // Windows 11 reports 10.0
        {10, 0, 19040, false},  // just before
        {10, 0, 18363, false},  // 1909
        {6, 3, 9600, false},    // 8.1
        {6, 1, 99999, false},   // 7, whatever the build
        {10, 1, 0, true},      {11, 0, 0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(windowsBuildExcludesFromCapture(c.major, c.minor, c.build), c.excludes)
            << c.major << "." << c.minor << "." << c.build;
}

TEST(CaptureExclusionRules, ProtectedOnlyWithTheExcludeAffinityReadBackWhereSupported) {
    EXPECT_TRUE(exclusionInForce(true, kAffinityExcludeFromCapture));
    EXPECT_FALSE(exclusionInForce(true, std::nullopt)) << "an unreadable affinity";
    EXPECT_FALSE(exclusionInForce(true, 1u)) << "monitor-only shows as black, not absent";
    EXPECT_FALSE(exclusionInForce(true, kAffinityNone));
    EXPECT_FALSE(exclusionInForce(false, kAffinityExcludeFromCapture))
        << "an older build reads back what it was given but does not honour it";
}

namespace {

struct KeeperFixture : ::testing::Test {
    KeeperFixture() {
        window.resize(200, 100);
        registerCaptureProtectionChannel(&messenger, &window, backend, keeper);
    }
    NativeWindow handle(const QWidget& w) const { return NativeWindow(w.winId()); }
    // How often the affinity was set on this native window.
    int setsOn(NativeWindow w) const {
        int n = 0;
        for (const auto& call : backend->calls) n += call.window == w ? 1 : 0;
        return n;
    }
    Value ask(const char* method, Value argument = {}) {
        return await(channel.invokeMethod(QString::fromLatin1(method), std::move(argument)));
    }

    std::shared_ptr<RecordingCaptureProtectionBackend> backend =
        std::make_shared<RecordingCaptureProtectionBackend>();
    std::shared_ptr<CaptureExclusionKeeper> keeper =
        std::make_shared<CaptureExclusionKeeper>(backend);
    QWidget window;
    Messenger messenger;
    MethodChannel channel{&messenger, "tarvex/capture_protection"};
};

}  // namespace

TEST_F(KeeperFixture, TheExclusionIsSetAgainAfterEveryShowAndReturnFromMinimised) {
    EXPECT_EQ(ask("set_exclude_from_capture", true), Value(true));
    const NativeWindow w = handle(window);
    EXPECT_EQ(setsOn(w), 1);
    window.show();
    EXPECT_EQ(setsOn(w), 2);
    window.hide();
    window.show();
    EXPECT_EQ(setsOn(w), 3);
    window.setWindowState(Qt::WindowMinimized);
    EXPECT_EQ(setsOn(w), 3) << "minimising is not a reason";
    window.setWindowState(Qt::WindowNoState);
    EXPECT_GT(setsOn(w), 3);
    for (const auto& call : backend->calls) EXPECT_EQ(call.affinity, kAffinityExcludeFromCapture);
}

TEST_F(KeeperFixture, ANewNativeWindowGetsTheExclusionToo) {
    ask("set_exclude_from_capture", true);
    window.show();
    const int before = setsOn(handle(window));
    // What a re-created native window reports (a flags change does this on Windows); the
    // offscreen platform keeps its ids, so the report is sent here as the platform would.
    QEvent recreated(QEvent::WinIdChange);
    QCoreApplication::sendEvent(&window, &recreated);
    EXPECT_EQ(setsOn(handle(window)), before + 1);

    // A flags change hides the window; it is excluded again when it comes back.
    window.setWindowFlags(window.windowFlags() | Qt::Tool);
    const int hidden = int(backend->calls.size());
    window.show();
    EXPECT_GT(int(backend->calls.size()), hidden);
    EXPECT_EQ(backend->calls.back().window, handle(window));
    EXPECT_EQ(ask("get_exclude_from_capture"), Value(true));
}

TEST_F(KeeperFixture, AllowingCaptureIsKeptJustTheSame) {
    ask("set_exclude_from_capture", false);
    window.show();
    ASSERT_EQ(backend->calls.size(), 2u);
    EXPECT_EQ(backend->calls.back().affinity, kAffinityNone);
    EXPECT_EQ(ask("get_exclude_from_capture"), Value(false));
}

TEST_F(KeeperFixture, OurOtherWindowsFollowTheLastRequest) {
    QWidget popup(nullptr, Qt::Popup);
    popup.resize(50, 50);
    popup.show();
    EXPECT_TRUE(backend->calls.empty()) << "nothing is set before any window asked";
    popup.hide();

    ask("set_exclude_from_capture", true);
    popup.show();
    EXPECT_EQ(setsOn(handle(popup)), 1);
    EXPECT_EQ(backend->affinities[handle(popup)], kAffinityExcludeFromCapture);

    QWidget child(&window);
    child.show();  // not a window of its own
    EXPECT_EQ(setsOn(NativeWindow(child.internalWinId())), 0);
}

TEST_F(KeeperFixture, NotProtectedWhereTheBuildCannotExcludeOrTheReadBackFails) {
    ask("set_exclude_from_capture", true);
    window.show();
    EXPECT_EQ(ask("get_exclude_from_capture"), Value(true));
    backend->canExclude = false;
    EXPECT_EQ(ask("get_exclude_from_capture"), Value(false));
    backend->canExclude = true;
    backend->readable = false;
    EXPECT_EQ(ask("get_exclude_from_capture"), Value(false));
}

TEST_F(KeeperFixture, AReapplyThatDoesNotHoldIsLogged) {
    ask("set_exclude_from_capture", true);
    backend->accept = false;
    test::LogCapture log;
    window.show();
    EXPECT_EQ(log.lines.filter("[capture_protection] re-apply failed: ").size(), 1);

    // Where the platform cannot exclude at all, a refusal is the normal answer and not logged.
    backend->canExclude = false;
    window.hide();
    window.show();
    EXPECT_EQ(log.lines.filter("[capture_protection] re-apply failed: ").size(), 1);
}

TEST_F(KeeperFixture, ADestroyedWindowIsForgotten) {
    auto other = std::make_unique<QWidget>();
    Messenger otherMessenger;
    registerCaptureProtectionChannel(&otherMessenger, other.get(), backend, keeper);
    await(MethodChannel(&otherMessenger, "tarvex/capture_protection")
              .invokeMethod("set_exclude_from_capture", Value(false)));
    EXPECT_EQ(keeper->wanted(other.get()), kAffinityNone);
    const QWidget* gone = other.get();
    other.reset();
    drainEvents();
    EXPECT_EQ(keeper->wanted(gone), kAffinityNone) << "the last request still counts";
    ask("set_exclude_from_capture", true);
    EXPECT_EQ(keeper->wanted(gone), kAffinityExcludeFromCapture)
        << "the window's own request is gone with it";
}
