#include "app/preferences/hotkey_binding.h"

#include <gtest/gtest.h>

#include <QUuid>

#include <ostream>

namespace tarvex {
inline void PrintTo(const HotkeyBinding& b, std::ostream* os) {
    *os << b.toJson().dump();
}
}  // namespace tarvex

using namespace tarvex;
using Json = nlohmann::ordered_json;

namespace {

constexpr qint64 kE = 0x00070008;
constexpr qint64 kF4 = 0x0007003D;

struct FromJsonCase {
    const char* json;
    std::optional<HotkeyBinding> expected;
};

class HotkeyFromJson : public ::testing::TestWithParam<FromJsonCase> {};

TEST_P(HotkeyFromJson, CoercesOrRejects) {
    const Json value = Json::parse(GetParam().json);
    EXPECT_EQ(HotkeyBinding::fromJson(value), GetParam().expected) << GetParam().json;
}

INSTANTIATE_TEST_SUITE_P(
    Values, HotkeyFromJson,
    ::testing::Values(
        FromJsonCase{R"({"usbHidUsage":458760,"ctrl":true,"shift":false,"alt":false,"meta":false})",
                     HotkeyBinding{.usbHidUsage = kE, .ctrl = true}},
        // Usage as decimal text, ctrl as the text "true", alt and meta absent.
        FromJsonCase{R"({"usbHidUsage":"458760","ctrl":"true","shift":false})",
                     HotkeyBinding{.usbHidUsage = kE, .ctrl = true}},
        FromJsonCase{R"({"usbHidUsage":"0x70008","alt":true,"meta":"true"})",
                     HotkeyBinding{.usbHidUsage = kE, .alt = true, .meta = true}},
        FromJsonCase{R"({"usbHidUsage":" 458760 ","shift":true})",
                     HotkeyBinding{.usbHidUsage = kE, .shift = true}},
        // Only the exact text "true" counts: not capitals, not 1.
        FromJsonCase{R"({"usbHidUsage":458760,"ctrl":"TRUE","shift":1,"alt":"True","meta":"yes"})",
                     HotkeyBinding{.usbHidUsage = kE}},
        FromJsonCase{R"({"usbHidUsage":458760,"ctrl":null})", HotkeyBinding{.usbHidUsage = kE}},
        FromJsonCase{R"({"usbHidUsage":0,"ctrl":true})", std::nullopt},
        FromJsonCase{R"({"usbHidUsage":-458760,"ctrl":true})", std::nullopt},
        FromJsonCase{R"({"usbHidUsage":"-5","ctrl":true})", std::nullopt},
        FromJsonCase{R"({"usbHidUsage":"E","ctrl":true})", std::nullopt},
        FromJsonCase{R"({"usbHidUsage":"0x","ctrl":true})", std::nullopt},
        FromJsonCase{R"({"usbHidUsage":"0x-8","ctrl":true})", std::nullopt},
        FromJsonCase{R"({"usbHidUsage":"458760abc","ctrl":true})", std::nullopt},
        FromJsonCase{R"({"usbHidUsage":"99999999999999999999","ctrl":true})", std::nullopt},
        FromJsonCase{R"({"usbHidUsage":18446744073709551615,"ctrl":true})", std::nullopt},
        FromJsonCase{R"({"usbHidUsage":458760.0,"ctrl":true})", std::nullopt},
        FromJsonCase{R"({"usbHidUsage":true,"ctrl":true})", std::nullopt},
        FromJsonCase{R"({"ctrl":true})", std::nullopt},
        FromJsonCase{R"([458760,true])", std::nullopt}, FromJsonCase{R"("458760")", std::nullopt},
        FromJsonCase{"null", std::nullopt}),
    [](const ::testing::TestParamInfo<FromJsonCase>& p) {
        return "case" + std::to_string(p.index);
    });

TEST(HotkeyBinding, DeeplyNestedMembersAreRejectedWithoutRecursing) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_EQ(HotkeyBinding::fromJson(Json::parse(R"({"usbHidUsage":)" + deep + "}")),
              std::nullopt);
    const auto binding =
        HotkeyBinding::fromJson(Json::parse(R"({"usbHidUsage":458760,"ctrl":)" + deep + "}"));
    ASSERT_TRUE(binding.has_value());
    EXPECT_FALSE(binding->ctrl);
}

TEST(HotkeyBinding, FromValueAppliesTheSameRulesToCallArguments) {
    const ValueMap argument{{"action", "getAnswer"},
                            {"usbHidUsage", int32_t(458760)},
                            {"ctrl", "true"},
                            {"shift", true},
                            {"alt", int32_t(1)}};
    EXPECT_EQ(HotkeyBinding::fromValue(argument),
              (HotkeyBinding{.usbHidUsage = kE, .ctrl = true, .shift = true}));
    EXPECT_EQ(HotkeyBinding::fromValue(ValueMap{{"usbHidUsage", int64_t(kF4)}, {"alt", true}}),
              (HotkeyBinding{.usbHidUsage = kF4, .alt = true}));
    EXPECT_EQ(HotkeyBinding::fromValue(ValueMap{{"usbHidUsage", "0x7003d"}}),
              HotkeyBinding{.usbHidUsage = kF4});
    EXPECT_EQ(HotkeyBinding::fromValue(ValueMap{{"usbHidUsage", 458760.0}}), std::nullopt);
    EXPECT_EQ(HotkeyBinding::fromValue(Value("458760")), std::nullopt);
    EXPECT_EQ(HotkeyBinding::fromValue(Value()), std::nullopt);
}

TEST(HotkeyBinding, StoredFormHasTheFiveKeysInOrderAndReadsBack) {
    const HotkeyBinding b{.usbHidUsage = 0x0007000B, .ctrl = true, .shift = true, .meta = true};
    EXPECT_EQ(b.toJson().dump(),
              R"({"usbHidUsage":458763,"ctrl":true,"shift":true,"alt":false,"meta":true})");
    EXPECT_EQ(HotkeyBinding::fromJson(Json::parse(b.toJson().dump())), b);
}

struct DisplayCase {
    HotkeyBinding binding;
    const char* expected;
};

class HotkeyDisplay : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(HotkeyDisplay, ModifiersInFixedOrderThenTheKeyName) {
    EXPECT_EQ(GetParam().binding.displayString().toStdString(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Bindings, HotkeyDisplay,
    ::testing::Values(
        DisplayCase{{.usbHidUsage = 0x0007000B, .ctrl = true, .shift = true}, "Ctrl+Shift+H"},
        DisplayCase{{.usbHidUsage = 0x00070004}, "A"},
        DisplayCase{{.usbHidUsage = 0x0007001D, .meta = true}, "Win+Z"},
        DisplayCase{{.usbHidUsage = kF4, .ctrl = true, .shift = true, .alt = true, .meta = true},
                    "Ctrl+Shift+Alt+Win+F4"},
        DisplayCase{{.usbHidUsage = 0x0007001E, .alt = true}, "Alt+1"},
        DisplayCase{{.usbHidUsage = 0x00070027, .ctrl = true}, "Ctrl+0"},
        DisplayCase{{.usbHidUsage = 0x00070045, .ctrl = true}, "Ctrl+F12"},
        DisplayCase{{.usbHidUsage = 0x00070073, .ctrl = true}, "Ctrl+F24"},
        DisplayCase{{.usbHidUsage = 0x00070052, .ctrl = true}, "Ctrl+Up"},
        DisplayCase{{.usbHidUsage = 0x0007004E, .ctrl = true}, "Ctrl+Page Down"},
        DisplayCase{{.usbHidUsage = 0x0007002C, .ctrl = true}, "Ctrl+Space"},
        DisplayCase{{.usbHidUsage = 0x00070033, .ctrl = true}, "Ctrl+;"},
        DisplayCase{{.usbHidUsage = 0x0007005B, .ctrl = true}, "Ctrl+Num 3"},
        // Keys without a common name, and other usage pages, show as "Key".
        DisplayCase{{.usbHidUsage = 0x000700E0, .ctrl = true}, "Ctrl+Key"},
        DisplayCase{{.usbHidUsage = 0x000C00E2, .shift = true}, "Shift+Key"},
        DisplayCase{{.usbHidUsage = 0x00000004, .ctrl = true}, "Ctrl+Key"}),
    [](const ::testing::TestParamInfo<DisplayCase>& p) {
        return "case" + std::to_string(p.index);
    });

TEST(HotkeyBinding, HotKeyCarriesUsageModifiersInOrderAndAFreshIdentifier) {
    const HotkeyBinding b{.usbHidUsage = kF4, .ctrl = true, .alt = true, .meta = true};
    EXPECT_EQ(b.toModifiers(), (QList<HotKeyModifier>{HotKeyModifier::control, HotKeyModifier::alt,
                                                      HotKeyModifier::meta}));
    EXPECT_TRUE(HotkeyBinding{.usbHidUsage = kF4}.toModifiers().isEmpty());

    const HotKey first = b.toHotKey();
    const HotKey second = b.toHotKey();
    EXPECT_EQ(first.usbHidUsage, kF4);
    EXPECT_EQ(first.modifiers, b.toModifiers());
    EXPECT_EQ(first.scope, HotKeyScope::system);
    const QUuid id(first.identifier);
    EXPECT_FALSE(id.isNull()) << first.identifier.toStdString();
    EXPECT_EQ(id.version(), QUuid::Random);
    EXPECT_NE(first.identifier, second.identifier);
}

}  // namespace
