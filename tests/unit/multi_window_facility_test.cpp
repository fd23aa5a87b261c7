#include "app/platform/multi_window/multi_window_facility.h"
#include "tests/support/await.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QWidget>

using namespace tarvex;
using tarvex::test::await;

namespace {

// A facility whose windows are plain hidden widgets.
struct FacilityFixture : ::testing::Test {
    MultiWindowFacility facility{[](WindowId, const QString&) {
        auto* w = new QWidget();
        auto owner = std::make_unique<QObject>();
        // A test may have deleted the window itself already.
        QObject::connect(owner.get(), &QObject::destroyed,
                         [w = QPointer<QWidget>(w)] { delete w.data(); });
        return MultiWindowFacility::CreatedWindow{w, std::move(owner)};
    }};
};

}  // namespace

TEST_F(FacilityFixture, NumbersWindowsFromZeroAndKeepsTheirArguments) {
    auto main = facility.createWindow("");
    auto sub = facility.createWindow(R"({"kind":"history"})");
    ASSERT_TRUE(main && sub);
    EXPECT_EQ(main->id(), 0);
    EXPECT_EQ(sub->id(), 1);
    EXPECT_EQ(sub->arguments(), R"({"kind":"history"})");
    EXPECT_FALSE(facility.window(1)->isVisible()) << "created hidden";
    const auto all = facility.windows();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[1].arguments, R"({"kind":"history"})");
    EXPECT_FALSE(facility.describe(7).has_value());
    EXPECT_FALSE(facility.controller(7).has_value());
}

TEST_F(FacilityFixture, AFailedFactoryCreatesNothing) {
    MultiWindowFacility failing{
        [](WindowId, const QString&) { return MultiWindowFacility::CreatedWindow{}; }};
    EXPECT_FALSE(failing.createWindow("x").has_value());
    EXPECT_TRUE(failing.windows().isEmpty());
}

TEST_F(FacilityFixture, InvokeCopiesTheArgumentAndResultAndRunsLater) {
    auto target = facility.createWindow("");
    bool ran = false;
    target->setMethodHandler([&](QString method, Value arg) -> QCoro::Task<Value> {
        ran = true;
        ValueMap m = arg.toMap();
        m.insert("seen", method);
        co_return Value(m);
    });
    const ValueMap sent{{"n", int64_t{5}}};
    auto task = facility.invokeMethod(0, "tarvex.echo", Value(sent));
    EXPECT_FALSE(ran) << "calls go through the event loop";
    const Value result = await(std::move(task));
    EXPECT_EQ(result.toMap().find("seen")->toString(), "tarvex.echo");
    EXPECT_TRUE(result.toMap().find("n")->isInt64());
    EXPECT_EQ(sent.size(), 1u) << "the sender's value is untouched";
}

TEST_F(FacilityFixture, CallsToMissingWindowsOrWindowsWithoutHandlerFailAtTheSender) {
    facility.createWindow("");
    EXPECT_THROW(await(facility.invokeMethod(0, "tarvex.x", {})), MultiWindowError);
    EXPECT_THROW(await(facility.invokeMethod(42, "tarvex.x", {})), MultiWindowError);
}

TEST_F(FacilityFixture, HandlerFailuresReachTheCaller) {
    auto target = facility.createWindow("");
    target->setMethodHandler([](QString, Value) -> QCoro::Task<Value> {
        throw std::runtime_error("handler broke");
        co_return Value();
    });
    EXPECT_THROW(await(facility.invokeMethod(0, "tarvex.x", {})), std::runtime_error);
}

TEST_F(FacilityFixture, ADestroyedWindowLeavesTheList) {
    auto a = facility.createWindow("a");
    auto b = facility.createWindow("b");
    delete facility.window(1);
    tarvex::test::drainEvents();
    ASSERT_EQ(facility.windows().size(), 1);
    EXPECT_EQ(facility.windows()[0].arguments, "a");
    EXPECT_FALSE(b->show());
    EXPECT_THROW(await(b->invokeMethod("tarvex.x")), MultiWindowError);
}

TEST_F(FacilityFixture, ShowAndHideReachTheWindow) {
    auto c = facility.createWindow("");
    EXPECT_TRUE(c->show());
    EXPECT_TRUE(facility.window(0)->isVisible());
    EXPECT_TRUE(c->hide());
    EXPECT_FALSE(facility.window(0)->isVisible());
}

// A window instance's own window manager sets the native states (no taskbar button) as it shows
// the window; showing through the facility must go that way too.
TEST(MultiWindowFacilityShow, GoesThroughTheWindowsOwnShowAndReportsItsFailure) {
    int shows = 0;
    bool refuse = false;
    MultiWindowFacility facility{[&](WindowId, const QString&) {
        auto* w = new QWidget();
        auto owner = std::make_unique<QObject>();
        // A test may have deleted the window itself already.
        QObject::connect(owner.get(), &QObject::destroyed,
                         [w = QPointer<QWidget>(w)] { delete w.data(); });
        auto show = [&shows, &refuse, w] {
            if (refuse) throw std::runtime_error("the window system refused");
            ++shows;
            w->show();
        };
        return MultiWindowFacility::CreatedWindow{w, std::move(owner), show};
    }};
    auto c = facility.createWindow("");
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->show());
    EXPECT_EQ(shows, 1);
    EXPECT_TRUE(facility.window(0)->isVisible());
    c->hide();
    refuse = true;
    EXPECT_FALSE(c->show());
    EXPECT_FALSE(facility.window(0)->isVisible());
}
