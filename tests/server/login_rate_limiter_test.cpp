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

// Attempts checked in parallel: each is reserved before its (slow) check, so the limit holds even
// though none of them has failed yet.
TEST(LoginRateLimitTest, ReservedAttemptsCountAgainstTheLimitWhileInFlight) {
    FakeClock clock;
    LoginRateLimiter limiter(3, 60s, 300s, clock.fn());
    const std::vector<LoginRateLimiter::Limit> ana{{"address|10.0.0.1", 12}, {"account|ana", 0}};
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.tryBegin(ana)) << i;
    EXPECT_FALSE(limiter.tryBegin(ana)) << "three in flight fill the account's limit";
    EXPECT_TRUE(limiter.tryBegin({{"address|10.0.0.1", 12}, {"account|bob", 0}}))
        << "the address has room for more";
    limiter.finish({{"address|10.0.0.1", 12}, {"account|bob", 0}}, true, {"account|bob"});

    limiter.finish(ana, false);
    EXPECT_FALSE(limiter.tryBegin(ana)) << "one failure and two in flight";
    limiter.finish(ana, false);
    limiter.finish(ana, false);
    EXPECT_FALSE(limiter.allowed("account|ana")) << "three failures lock the account";
    EXPECT_TRUE(limiter.allowed("address|10.0.0.1")) << "the address's own limit is higher";

    clock.now += 300;
    EXPECT_TRUE(limiter.tryBegin(ana));
    limiter.finish(ana, true, {"account|ana"});
    EXPECT_TRUE(limiter.allowed("account|ana"));
}

TEST(LoginRateLimitTest, AFailedReservationReservesNothing) {
    FakeClock clock;
    LoginRateLimiter limiter(1, 60s, 300s, clock.fn());
    ASSERT_TRUE(limiter.tryBegin({{"account|ana", 0}}));
    // The address is free but the account is not: neither is taken.
    EXPECT_FALSE(limiter.tryBegin({{"address|10.0.0.9", 0}, {"account|ana", 0}}));
    EXPECT_TRUE(limiter.tryBegin({{"address|10.0.0.9", 0}}));
}

TEST(LoginRateLimitTest, SuccessClearsOnlyTheNamedKeys) {
    FakeClock clock;
    LoginRateLimiter limiter(2, 60s, 300s, clock.fn());
    const std::vector<LoginRateLimiter::Limit> keys{{"address|a", 0}, {"account|ana", 0}};
    ASSERT_TRUE(limiter.tryBegin(keys));
    limiter.finish(keys, false);
    ASSERT_TRUE(limiter.tryBegin(keys));
    limiter.finish(keys, true, {"account|ana"});
    limiter.recordFailure("address|a");
    EXPECT_FALSE(limiter.allowed("address|a")) << "the address kept its earlier failure";
    EXPECT_TRUE(limiter.allowed("account|ana"));
}

// An attempt pushed out of the queue before its password was checked gives its place back and
// counts as nothing; it keeps the failures the key already had.
TEST(LoginRateLimitTest, ACancelledAttemptFreesItsReservationWithoutCounting) {
    FakeClock clock;
    LoginRateLimiter limiter(2, 60s, 300s, clock.fn());
    const std::vector<LoginRateLimiter::Limit> ana{{"account|ana", 0}};
    ASSERT_TRUE(limiter.tryBegin(ana));
    limiter.finish(ana, false);
    ASSERT_TRUE(limiter.tryBegin(ana));
    EXPECT_FALSE(limiter.tryBegin(ana)) << "one failure and one in flight fill the limit";
    limiter.cancel(ana);
    ASSERT_TRUE(limiter.tryBegin(ana)) << "the cancelled attempt no longer holds a place";
    limiter.cancel(ana);
    EXPECT_TRUE(limiter.allowed("account|ana"));
    limiter.recordFailure("account|ana");
    EXPECT_FALSE(limiter.allowed("account|ana")) << "the earlier failure still counted";

    ASSERT_TRUE(limiter.tryBegin({{"address|b", 0}}));
    limiter.cancel({{"address|b", 0}});
    EXPECT_EQ(limiter.trackedKeys(), 1u) << "a key with nothing left is forgotten";
}

}  // namespace
}  // namespace tarvex::server
