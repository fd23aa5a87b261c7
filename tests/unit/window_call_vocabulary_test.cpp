#include "app/windowing/window_call_vocabulary.h"

#include <gtest/gtest.h>

using namespace tarvex;

TEST(CallCoercions, BooleanIsTrueOnlyForTrueOrItsExactText) {
    EXPECT_TRUE(calls::boolArgument(Value(true)));
    EXPECT_TRUE(calls::boolArgument(Value("true")));
    EXPECT_FALSE(calls::boolArgument(Value("TRUE")));
    EXPECT_FALSE(calls::boolArgument(Value("True")));
    EXPECT_FALSE(calls::boolArgument(Value(1)));
    EXPECT_FALSE(calls::boolArgument(Value()));
    EXPECT_FALSE(calls::boolArgument(Value(false)));
}

TEST(CallCoercions, TextIsEmptyForNothingAndTheTextFormOtherwise) {
    EXPECT_EQ(calls::textArgument(Value()), QString());
    EXPECT_EQ(calls::textArgument(Value("whisper")), QString("whisper"));
    EXPECT_EQ(calls::textArgument(Value(int64_t(42))), QString("42"));
    EXPECT_EQ(calls::textArgument(Value(0.7)), QString("0.7"));
    EXPECT_EQ(calls::textArgument(Value(3.0)), QString("3.0"));
    EXPECT_EQ(calls::textArgument(Value(false)), QString("false"));
}

TEST(CallCoercions, NumberFromNumbersOrNumericText) {
    EXPECT_EQ(calls::numberArgument(Value(0.7)), 0.7);
    EXPECT_EQ(calls::numberArgument(Value(int32_t(2))), 2.0);
    EXPECT_EQ(calls::numberArgument(Value("0.7")), 0.7);
    EXPECT_EQ(calls::numberArgument(Value(" 1.5 ")), 1.5);
    EXPECT_EQ(calls::numberArgument(Value("fast")), std::nullopt);
    EXPECT_EQ(calls::numberArgument(Value("nan")), std::nullopt);
    EXPECT_EQ(calls::numberArgument(Value()), std::nullopt);
}
