#include "app/platform/channels/value.h"

#include <gtest/gtest.h>

using namespace tarvex;

TEST(Value, KeepsInt32AndInt64Apart) {
    const Value small(int32_t{7});
    const Value wide(int64_t{7});
    EXPECT_TRUE(small.isInt32());
    EXPECT_TRUE(wide.isInt64());
    EXPECT_FALSE(small == wide);
    EXPECT_EQ(small.toInt64(), 7);    // widening is allowed when reading
    EXPECT_EQ(wide.toInt32(-1), -1);  // narrowing is not
}

TEST(Value, CopiesAreIndependent) {
    ValueMap inner{{"chunk", QByteArray("\x01\x02", 2)}};
    Value original(ValueMap{{"list", ValueList{Value(1), Value("a")}}, {"inner", inner}});
    Value copy = original;
    ValueMap changed = copy.toMap();
    changed.insert("inner", Value("replaced"));
    copy = Value(changed);
    EXPECT_EQ(original.toMap().find("inner")->toMap(), inner);
    EXPECT_EQ(copy.toMap().find("inner")->toString(), "replaced");
}

TEST(ValueMap, KeepsInsertionOrderAndReplacesInPlace) {
    ValueMap m;
    m.insert("b", 1);
    m.insert("a", 2);
    m.insert("b", 3);
    std::vector<QString> keys;
    for (const auto& [k, v] : m) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<QString>{"b", "a"}));
    EXPECT_EQ(m.find("b")->toInt32(), 3);
    EXPECT_TRUE(m.remove("b"));
    EXPECT_FALSE(m.contains("b"));
    EXPECT_EQ(m.find("missing"), nullptr);
}

TEST(Value, AccessorsFallBackOnTypeMismatch) {
    const Value s("text");
    EXPECT_FALSE(s.toBool(false));
    EXPECT_TRUE(s.toBool(true));
    EXPECT_TRUE(s.toMap().empty());
    EXPECT_TRUE(s.toList().empty());
    EXPECT_EQ(Value(1.5).toString("none"), "none");
    EXPECT_TRUE(Value().isNull());
}
