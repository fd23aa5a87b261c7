#include "server/auth/login_rate_limiter.h"

#include <QString>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tarvex::server {
namespace {

using namespace std::chrono_literals;

struct FakeClock {
    qint64 now = 1000;
    std::function<qint64()> fn() {
        return [this] { return now; };
    }
};

TEST(LoginRateLimitTest, LocksKeyAfterMaxFailures) {
    FakeClock clock;
    LoginRateLimiter limiter(3, 60s, 300s, clock.fn());
    const QString key = "10.0.0.1|alice";

    EXPECT_TRUE(limiter.allowed(key));
    limiter.recordFailure(key);
    limiter.recordFailure(key);
    EXPECT_TRUE(limiter.allowed(key));
    limiter.recordFailure(key);
    EXPECT_FALSE(limiter.allowed(key));

    EXPECT_TRUE(limiter.allowed("10.0.0.1|bob"));
    EXPECT_TRUE(limiter.allowed("10.0.0.2|alice"));
}

TEST(LoginRateLimitTest, LockoutEndsAfterItsDurationWithAFreshStart) {
    FakeClock clock;
    LoginRateLimiter limiter(2, 60s, 300s, clock.fn());
    limiter.recordFailure("k");
    limiter.recordFailure("k");
    ASSERT_FALSE(limiter.allowed("k"));

    clock.now += 299;
    EXPECT_FALSE(limiter.allowed("k"));
    clock.now += 1;
    EXPECT_TRUE(limiter.allowed("k"));

    limiter.recordFailure("k");
    EXPECT_TRUE(limiter.allowed("k")) << "failures before the lockout no longer count";
    limiter.recordFailure("k");
    EXPECT_FALSE(limiter.allowed("k"));
}

TEST(LoginRateLimitTest, FailuresDuringLockoutDoNotExtendIt) {
    FakeClock clock;
    LoginRateLimiter limiter(2, 60s, 300s, clock.fn());
    limiter.recordFailure("k");
    limiter.recordFailure("k");
    clock.now += 200;
    limiter.recordFailure("k");
    limiter.recordFailure("k");
    clock.now += 100;
    EXPECT_TRUE(limiter.allowed("k"));
}

struct WindowCase {
    const char* name;
    std::vector<qint64> failureTimes;  // seconds after the start
    bool allowedAfter;
};

class LoginRateLimitWindowTest : public ::testing::TestWithParam<WindowCase> {};

TEST_P(LoginRateLimitWindowTest, CountsOnlyFailuresWithinTheSlidingWindow) {
    FakeClock clock;
    const qint64 start = clock.now;
    LoginRateLimiter limiter(3, 60s, 300s, clock.fn());
    for (const qint64 t : GetParam().failureTimes) {
        clock.now = start + t;
        limiter.recordFailure("k");
    }
    EXPECT_EQ(limiter.allowed("k"), GetParam().allowedAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, LoginRateLimitWindowTest,
    ::testing::Values(WindowCase{"ThreeAtOnce", {0, 0, 0}, false},
                      WindowCase{"TwoOnly", {0, 1}, true},
                      WindowCase{"ThirdJustInside", {0, 30, 59}, false},
                      WindowCase{"FirstExpiredAtWindow", {0, 30, 60}, true},
                      // A fixed window starting at the first failure would reset at 60
                      // and miss that 30, 61 and 62 fall within one minute.
                      WindowCase{"Sliding", {0, 30, 61, 62}, false},
                      WindowCase{"Spread", {0, 60, 120, 180, 240}, true}),
    [](const ::testing::TestParamInfo<WindowCase>& p) { return std::string(p.param.name); });

TEST(LoginRateLimitTest, SuccessClearsFailures) {
    FakeClock clock;
    LoginRateLimiter limiter(3, 60s, 300s, clock.fn());
    limiter.recordFailure("k");
    limiter.recordFailure("k");
    limiter.recordSuccess("k");
    EXPECT_EQ(limiter.trackedKeys(), 0u);
    limiter.recordFailure("k");
    limiter.recordFailure("k");
    EXPECT_TRUE(limiter.allowed("k"));
    limiter.recordFailure("k");
    EXPECT_FALSE(limiter.allowed("k"));
}

TEST(LoginRateLimitTest, DropsStaleKeys) {
    FakeClock clock;
    LoginRateLimiter limiter(2, 60s, 300s, clock.fn());
    limiter.recordFailure("quiet");
    limiter.recordFailure("locked");
    limiter.recordFailure("locked");
    ASSERT_EQ(limiter.trackedKeys(), 2u);

    clock.now += 120;  // "quiet" is past its window, "locked" still locked
    limiter.recordFailure("new");
    EXPECT_EQ(limiter.trackedKeys(), 2u);
    EXPECT_FALSE(limiter.allowed("locked"));

    clock.now += 300;
    limiter.recordFailure("newer");
    EXPECT_EQ(limiter.trackedKeys(), 1u);
}

TEST(LoginRateLimitTest, FullTableEvictsOldestUnlockedKeyFirst) {
    FakeClock clock;
    LoginRateLimiter limiter(2, 600s, 600s, clock.fn(), 3);
    limiter.recordFailure("locked");
    limiter.recordFailure("locked");
    clock.now += 1;
    limiter.recordFailure("a");
    clock.now += 1;
    limiter.recordFailure("b");
    clock.now += 1;
    limiter.recordFailure("c");  // table full: "a" goes, not the older but locked key

    EXPECT_EQ(limiter.trackedKeys(), 3u);
    EXPECT_FALSE(limiter.allowed("locked"));
    limiter.recordFailure("b");
    EXPECT_FALSE(limiter.allowed("b")) << "b kept its earlier failure";
    limiter.recordFailure("a");
    EXPECT_TRUE(limiter.allowed("a")) << "a's earlier failure was forgotten";
    EXPECT_FALSE(limiter.allowed("locked"));
}

TEST(LoginRateLimitTest, FullTableOfLockedKeysEvictsOldest) {
    FakeClock clock;
    LoginRateLimiter limiter(1, 600s, 600s, clock.fn(), 2);
    for (const char* key : {"x", "y", "z"}) {
        limiter.recordFailure(key);
        clock.now += 1;
    }
    EXPECT_EQ(limiter.trackedKeys(), 2u);
    EXPECT_TRUE(limiter.allowed("x"));
    EXPECT_FALSE(limiter.allowed("y"));
    EXPECT_FALSE(limiter.allowed("z"));
}

TEST(LoginRateLimitTest, DefaultTableHoldsTenThousandKeys) {
    FakeClock clock;
    LoginRateLimiter limiter(5, 300s, 300s, clock.fn());
    for (int i = 0; i < 10'005; ++i) limiter.recordFailure(QString::number(i) + "|user");
    EXPECT_EQ(limiter.trackedKeys(), 10'000u);
}

}  // namespace
}  // namespace tarvex::server
