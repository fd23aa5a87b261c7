#include "server/support/log_throttle.h"

#include <gtest/gtest.h>

using namespace tarvex::server;

TEST(LogThrottle, LetsOneLineThroughPerIntervalAndCountsTheRest) {
    qint64 now = 1000;
    LogThrottle throttle(std::chrono::seconds(1), [&] { return now; });
    EXPECT_EQ(throttle.admit(), 0);
    for (int i = 0; i < 500; ++i) EXPECT_EQ(throttle.admit(), std::nullopt);
    now += 999;
    EXPECT_EQ(throttle.admit(), std::nullopt);
    now += 1;
    EXPECT_EQ(throttle.admit(), 501) << "the next line says how many were held back";
    now += 5000;
    EXPECT_EQ(throttle.admit(), 0);
    EXPECT_EQ(LogThrottle::suppressedNote(0), QString());
    EXPECT_EQ(LogThrottle::suppressedNote(1), " (1 similar line suppressed)");
    EXPECT_EQ(LogThrottle::suppressedNote(501), " (501 similar lines suppressed)");
}
