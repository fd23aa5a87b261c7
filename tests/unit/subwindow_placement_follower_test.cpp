// The follower on its own: the main window and the screen are fakes, the windows it moves are
// recorded, and its pause between passes ends only when the test fires the timer.
#include "app/windowing/subwindow_placement_follower.h"
#include "app/support/callback_awaiter.h"
#include "tests/support/await.h"
#include "tests/support/fake_platform.h"
#include "tests/support/timer_hub.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <utility>
#include <vector>

using namespace tarvex;
using namespace tarvex::test;

namespace {

struct FollowerFixture : ::testing::Test {
    FollowerFixture() {
        mainWindow.setPosition(QPoint(500, 100));
        mainWindow.resizeTo(QSize(380, 700));
        screen.display = DisplayInfo{QSize(1920, 1080), QSize(1920, 1040), QPoint(0, 0)};
    }

    std::unique_ptr<SubwindowPlacementFollower> make(WindowManager* main) {
        SubwindowPlacementFollower::Services s;
        s.mainWindow = main;
        s.screen = &screen;
        s.nowMs = [this] { return nowMs; };
        s.sleep = [this](std::chrono::milliseconds delay) { return sleep(delay); };
        s.shownWindow = [this](WindowKind kind) -> std::optional<WindowController> {
            if (!shown.count(kind)) return std::nullopt;
            return controllerOf(kind);
        };
        s.moveWindow = [this](WindowController controller, QPointF position) {
            return record(controller, position);
        };
        return std::make_unique<SubwindowPlacementFollower>(std::move(s));
    }
    static WindowController controllerOf(WindowKind kind) {
        return WindowController(nullptr, WindowId(static_cast<int>(kind)));
    }
    QCoro::Task<> sleep(std::chrono::milliseconds delay) {
        auto timer = std::make_shared<TimerHub::Timer>(timers);
        std::function<void(std::function<void(bool)>)> start =
            [timer, delay](std::function<void(bool)> done) {
                timer->start(delay, [done] { done(true); });
            };
        co_await awaitCallback<bool>(std::move(start));
    }
    QCoro::Task<> record(WindowController controller, QPointF position) {
        moves.emplace_back(static_cast<WindowKind>(controller.id()), position);
        co_return;
    }
    void TearDown() override {
        drainEvents();
        EXPECT_TRUE(timers.settle([] { drainEvents(); }));
    }

    Journal journal;
    FakeWindowManager mainWindow{journal};
    FakeScreenInfo screen;
    TimerHub timers;
    qint64 nowMs = 0;
    std::set<WindowKind> shown;
    std::vector<std::pair<WindowKind, QPointF>> moves;
};

}  // namespace

TEST_F(FollowerFixture, TheWorkAreaIsReadAgainOnlyOnceTheCacheTimeIsOver) {
    auto follower = make(&mainWindow);
    EXPECT_EQ(follower->visibleFrame(), QRectF(0, 0, 1920, 1040));
    screen.display = DisplayInfo{QSize(1280, 800), QSize(1280, 760), QPoint(0, 40)};
    nowMs = SubwindowPlacementFollower::kVisibleFrameCacheMs - 1;
    EXPECT_EQ(follower->visibleFrame(), QRectF(0, 0, 1920, 1040));
    nowMs = SubwindowPlacementFollower::kVisibleFrameCacheMs;
    EXPECT_EQ(follower->visibleFrame(), QRectF(0, 40, 1280, 760));

    // A screen that cannot be read gives no area, and is asked again the next time.
    screen.fail = true;
    nowMs += SubwindowPlacementFollower::kVisibleFrameCacheMs;
    EXPECT_EQ(follower->visibleFrame(), std::nullopt);
    screen.fail = false;
    screen.display = DisplayInfo{QSize(1920, 1080), std::nullopt, std::nullopt};
    EXPECT_EQ(follower->visibleFrame(), QRectF(0, 0, 1920, 1080));
}

TEST_F(FollowerFixture, OnlyShownWindowsFollowToTheirOffsetClampedIntoTheWorkArea) {
    auto follower = make(&mainWindow);
    await(follower->ensureAttachedInitialPosition(WindowKind::answer,
                                                  controllerOf(WindowKind::answer)));
    await(follower->ensureAttachedInitialPosition(WindowKind::history,
                                                  controllerOf(WindowKind::history)));
    // Right of the main window: 500 + 380 + 12.
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0], std::make_pair(WindowKind::answer, QPointF(892, 100)));
    follower->adoptUserMove(WindowKind::answer, QPointF(1000.5, 90));
    EXPECT_EQ(follower->attachedOffset(WindowKind::answer), QPointF(500.5, -10));

    int passes = 0;
    follower->onFollowPass = [&] { ++passes; };
    shown = {WindowKind::answer};
    moves.clear();
    mainWindow.setPosition(QPoint(1400, 300));
    follower->onMainWindowBoundsChanged();
    ASSERT_TRUE(runUntil([&] { return passes == 1; }));
    // 1900.5 leaves no room for a 560 wide window in an area that ends at 1920.
    EXPECT_EQ(
        moves,
        (std::vector<std::pair<WindowKind, QPointF>>{{WindowKind::answer, QPointF(1360, 290)}}));
    EXPECT_TRUE(timers.pending(SubwindowPlacementFollower::kFollowPause).empty())
        << "nothing moved during the pass, so no second one is waiting";
}

TEST_F(FollowerFixture, WithoutAMainWindowNothingIsPlacedAndMovesAreNotAdopted) {
    auto follower = make(nullptr);
    await(follower->ensureAttachedInitialPosition(WindowKind::settings,
                                                  controllerOf(WindowKind::settings)));
    follower->adoptUserMove(WindowKind::settings, QPointF(10, 20));
    EXPECT_TRUE(moves.empty());
    EXPECT_EQ(follower->attachedOffset(WindowKind::settings), std::nullopt);

    // A pass cannot read where the main window is: it ends with a log line and moves nothing.
    int passes = 0;
    follower->onFollowPass = [&] { ++passes; };
    shown = {WindowKind::settings};
    follower->onMainWindowBoundsChanged();
    drainEvents();
    follower->onMainWindowBoundsChanged();
    drainEvents();
    EXPECT_EQ(passes, 0);
    EXPECT_TRUE(moves.empty());
}

TEST_F(FollowerFixture, TheMainKindIsNeverPlaced) {
    auto follower = make(&mainWindow);
    await(
        follower->ensureAttachedInitialPosition(WindowKind::main, controllerOf(WindowKind::main)));
    EXPECT_TRUE(moves.empty());
    EXPECT_EQ(follower->attachedOffset(WindowKind::main), std::nullopt);
}
