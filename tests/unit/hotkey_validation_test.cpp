// The rules a new hotkey binding must keep, checked before anything is stored: which refusal
// each argument earns, in which order the checks run, and which action the change names.
#include "app/desktop/hotkey_validation.h"
#include "app/platform/preferences/preferences_store.h"
#include "app/preferences/hotkey_settings_store.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdint>
#include <memory>

using namespace tarvex;

namespace {

constexpr int64_t kB = 0x00070005;
constexpr int64_t kE = 0x00070008;
constexpr int64_t kH = 0x0007000B;

struct ValidationCase {
    const char* name;
    Value argument;
    HotkeyRefusal refusal;
    HotkeyAction action;
};

class HotkeyValidationTest : public ::testing::TestWithParam<ValidationCase> {
protected:
    QTemporaryDir dir;
    // Nothing stored: every action holds its default binding (Ctrl+E is smartCapture's).
    HotkeySettingsStore store{std::make_shared<PreferencesStore>(dir.filePath("tarvex.ini"))};
};

TEST_P(HotkeyValidationTest, RefusesWhatBreaksARuleAndNamesTheAction) {
    const ValidationCase& c = GetParam();
    const HotkeyChange change = checkHotkeyChange(c.argument, store);
    EXPECT_EQ(change.refusal, c.refusal);
    EXPECT_EQ(change.action, c.action);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HotkeyValidationTest,
    ::testing::Values(
        ValidationCase{"NotAMap", Value("getAnswer"), HotkeyRefusal::badArgs,
                       HotkeyAction::toggleOverlay},
        ValidationCase{"Unreadable", Value(ValueMap{{"action", "getAnswer"}, {"usbHidUsage", "E"}}),
                       HotkeyRefusal::badBinding, HotkeyAction::getAnswer},
        ValidationCase{"NoModifier", Value(ValueMap{{"action", "getAnswer"}, {"usbHidUsage", kE}}),
                       HotkeyRefusal::needModifier, HotkeyAction::getAnswer},
        ValidationCase{"AltF4",
                       Value(ValueMap{{"action", "getAnswer"},
                                      {"usbHidUsage", int64_t(kUsageF4)},
                                      {"ctrl", true},
                                      {"alt", true}}),
                       HotkeyRefusal::reserved, HotkeyAction::getAnswer},
        ValidationCase{
            "CtrlF4IsFree",
            Value(ValueMap{
                {"action", "getAnswer"}, {"usbHidUsage", int64_t(kUsageF4)}, {"ctrl", true}}),
            HotkeyRefusal::none, HotkeyAction::getAnswer},
        ValidationCase{
            "TakenByAnother",
            Value(ValueMap{{"action", "getAnswer"}, {"usbHidUsage", kE}, {"ctrl", true}}),
            HotkeyRefusal::duplicate, HotkeyAction::getAnswer},
        // An action may keep the combination it already has.
        ValidationCase{
            "OwnBinding",
            Value(ValueMap{{"action", "getAnswer"}, {"usbHidUsage", kB}, {"ctrl", true}}),
            HotkeyRefusal::none, HotkeyAction::getAnswer},
        ValidationCase{"MissingActionIsToggleOverlay",
                       Value(ValueMap{{"usbHidUsage", kH}, {"ctrl", true}, {"shift", true}}),
                       HotkeyRefusal::none, HotkeyAction::toggleOverlay},
        ValidationCase{"UnknownActionIsToggleOverlay",
                       Value(ValueMap{{"action", "nope"}, {"usbHidUsage", kE}, {"ctrl", true}}),
                       HotkeyRefusal::duplicate, HotkeyAction::toggleOverlay},
        ValidationCase{"NonTextActionIsToggleOverlay",
                       Value(ValueMap{{"action", 3}, {"usbHidUsage", kB}, {"ctrl", true}}),
                       HotkeyRefusal::duplicate, HotkeyAction::toggleOverlay}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(HotkeyValidation, AcceptedChangeCarriesTheBindingToStore) {
    QTemporaryDir dir;
    HotkeySettingsStore store{std::make_shared<PreferencesStore>(dir.filePath("tarvex.ini"))};
    const HotkeyChange change = checkHotkeyChange(
        Value(ValueMap{{"action", "dictationToggle"}, {"usbHidUsage", kH}, {"alt", true}}), store);
    ASSERT_EQ(change.refusal, HotkeyRefusal::none);
    EXPECT_EQ(change.action, HotkeyAction::dictationToggle);
    EXPECT_EQ(change.binding.usbHidUsage, kH);
    EXPECT_TRUE(change.binding.alt);
    EXPECT_FALSE(change.binding.ctrl);
}

TEST(HotkeyValidation, ResetNamesTheActionOrFallsBack) {
    EXPECT_EQ(hotkeyActionOrDefault(QStringLiteral("smartCapture")), HotkeyAction::smartCapture);
    EXPECT_EQ(hotkeyActionOrDefault(QStringLiteral("nope")), HotkeyAction::toggleOverlay);
    EXPECT_EQ(hotkeyActionOrDefault(QString()), HotkeyAction::toggleOverlay);
}

}  // namespace
