// The best-effort helper: success passes through silently, each failure leaves one tagged line.
#include "app/support/best_effort.h"
#include "tests/support/await.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tarvex;
using namespace tarvex::test;

namespace {

struct NotAnException {};

QCoro::Task<int> answerTask(bool fail) {
    if (fail) throw std::runtime_error("main window gone");
    co_return 42;
}

QCoro::Task<> voidTask(bool fail, int* ran) {
    if (fail) throw NotAnException{};
    ++*ran;
    co_return;
}

}  // namespace

TEST(BestEffort, SuccessGivesTheResultAndLogsNothing) {
    LogCapture log;
    const std::optional<int> value = bestEffort("probe", [] { return 7; });
    int ran = 0;
    const bool done = bestEffort("probe", [&] { ++ran; });
    EXPECT_EQ(value, 7);
    EXPECT_TRUE(done);
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(log.lines.isEmpty()) << log.lines.join('\n').toStdString();
}

TEST(BestEffort, EachFailureLogsOneLineWithTheTagAndWhatWentWrong) {
    const struct {
        const char* name;
        std::function<void()> fn;
        const char* text;
    } cases[] = {
        {"std exception", [] { throw std::runtime_error("window refused"); }, "window refused"},
        {"anything else", [] { throw NotAnException{}; }, "unknown error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        EXPECT_FALSE(bestEffort("window.hide", c.fn));
        ASSERT_EQ(log.lines.size(), 1);
        EXPECT_TRUE(log.lines[0].contains(QStringLiteral("[window.hide]")));
        EXPECT_TRUE(log.lines[0].contains(QLatin1String(c.text))) << log.lines[0].toStdString();
        EXPECT_FALSE(bestEffort("window.hide", c.fn));
        EXPECT_EQ(log.lines.size(), 2) << "one line per failed call";
    }
    LogCapture log;
    const std::optional<int> none =
        bestEffort("read", []() -> int { throw std::logic_error("no position"); });
    EXPECT_FALSE(none.has_value());
    EXPECT_EQ(log.lines.size(), 1);
}

TEST(BestEffort, TheAwaitingFormGivesTheResultOrNothingAndLogsEachFailure) {
    LogCapture log;
    auto good = answerTask(false);
    EXPECT_EQ(await(bestEffortAwait("state", std::move(good))), 42);
    int ran = 0;
    auto fine = voidTask(false, &ran);
    EXPECT_TRUE(await(bestEffortAwait("hidden", std::move(fine))));
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(log.lines.isEmpty());

    auto bad = answerTask(true);
    EXPECT_EQ(await(bestEffortAwait("state", std::move(bad))), std::nullopt);
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(log.lines[0].contains(QStringLiteral("[state]")));
    EXPECT_TRUE(log.lines[0].contains(QStringLiteral("main window gone")));
    auto odd = voidTask(true, &ran);
    EXPECT_FALSE(await(bestEffortAwait("hidden", std::move(odd))));
    ASSERT_EQ(log.lines.size(), 2);
    EXPECT_TRUE(log.lines[1].contains(QStringLiteral("[hidden]")));
    EXPECT_EQ(ran, 1);
}

// A step run on every layout pass against a window system that keeps refusing.
TEST(BestEffort, ASeriesLogsTheFirstFailureOfARunAndCountsTheRest) {
    LogCapture log;
    BestEffortSeries resize("overlay.resize");
    bool refuse = true;
    const auto step = [&] {
        if (refuse) throw std::runtime_error("size refused");
    };
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(resize(step));
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(log.lines[0].contains(QStringLiteral("[overlay.resize]")));
    EXPECT_TRUE(log.lines[0].contains(QStringLiteral("size refused")));
    EXPECT_EQ(resize.unloggedFailures(), 4);

    refuse = false;
    EXPECT_TRUE(resize(step));
    ASSERT_EQ(log.lines.size(), 2) << "the end of the run says how many were not logged";
    EXPECT_TRUE(log.lines[1].contains(QStringLiteral("4 more")));
    EXPECT_EQ(resize.unloggedFailures(), 0);
    EXPECT_TRUE(resize(step));
    EXPECT_EQ(log.lines.size(), 2) << "success stays silent";

    // A new run is logged again; a single failure needs no closing line.
    refuse = true;
    EXPECT_FALSE(resize(step));
    EXPECT_EQ(log.lines.size(), 3);
    refuse = false;
    const std::optional<int> value = resize([] { return 3; });
    EXPECT_EQ(value, 3);
    EXPECT_EQ(log.lines.size(), 3);
}
