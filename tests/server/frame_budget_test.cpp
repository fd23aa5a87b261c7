#include "server/realtime/frame_budget.h"

#include <gtest/gtest.h>

using namespace tarvex::server;

namespace {

constexpr qint64 kCapacity = 1000;
constexpr qint64 kPerSecond = 100;

struct BudgetFixture : ::testing::Test {
    qint64 now = 5'000;
    FrameBudget budget{{kCapacity, kPerSecond}, [this] { return now; }};
};

}  // namespace

TEST_F(BudgetFixture, TakesACapacityAtOnceThenOnlyWhatHasRefilled) {
    EXPECT_TRUE(budget.charge("ana", 600));
    EXPECT_TRUE(budget.charge("ana", 400));
    EXPECT_FALSE(budget.inDebt("ana")) << "spent to the last byte, nothing owed";
    EXPECT_FALSE(budget.charge("ana", 1));
    EXPECT_TRUE(budget.inDebt("ana"));
    EXPECT_TRUE(budget.charge("bob", kCapacity)) << "accounts do not share a bucket";

    now += 1000;  // 100 bytes back, 1 of them owed
    EXPECT_FALSE(budget.inDebt("ana"));
    EXPECT_TRUE(budget.charge("ana", 99));
    EXPECT_FALSE(budget.charge("ana", 1));
}

// Refused frames are charged too: an account that keeps sending stays shut out until it has
// paid, but never for more than one capacity.
TEST_F(BudgetFixture, RefusedFramesAreOwedUpToOneCapacity) {
    ASSERT_TRUE(budget.charge("eve", kCapacity));
    for (int i = 0; i < 50; ++i) EXPECT_FALSE(budget.charge("eve", 800)) << i;
    now += 9'900;  // 990 of the 1000 owed
    EXPECT_TRUE(budget.inDebt("eve"));
    now += 100;
    EXPECT_FALSE(budget.inDebt("eve"));
    EXPECT_FALSE(budget.charge("eve", 1)) << "paid off, with nothing saved up yet";
}

TEST_F(BudgetFixture, ALongPauseRefillsNoMoreThanTheCapacity) {
    ASSERT_TRUE(budget.charge("ana", kCapacity));
    now += 3'600'000'000LL;  // six weeks
    EXPECT_TRUE(budget.charge("ana", kCapacity));
    EXPECT_FALSE(budget.charge("ana", 1));
}

TEST_F(BudgetFixture, AccountsWhoseBucketsRefilledAreForgotten) {
    for (int i = 0; i < 1024; ++i) budget.charge(QString::number(i), kCapacity);
    ASSERT_EQ(budget.trackedAccounts(), 1024u);
    ASSERT_TRUE(budget.charge("late", 10));
    EXPECT_EQ(budget.trackedAccounts(), 1025u) << "all of them still refilling";
    now += 10'000;
    ASSERT_TRUE(budget.charge("later", 10));
    EXPECT_EQ(budget.trackedAccounts(), 1u);
    EXPECT_FALSE(budget.inDebt("0"));
}
