#include "app/windowing/subwindow_placement.h"

#include <gtest/gtest.h>

using namespace tarvex;

namespace {

const QRectF kWorkArea(0, 0, 1920, 1040);
const QSizeF kMainSize(380, 700);

struct OffsetCase {
    const char* name;
    WindowKind kind;
    QPointF main;
    std::optional<QPointF> settingsOffset;
    QPointF expected;
};

class DefaultOffsetTest : public ::testing::TestWithParam<OffsetCase> {};

}  // namespace

TEST_P(DefaultOffsetTest, PlacesBesideTheMainWindowInsideTheWorkArea) {
    const OffsetCase& c = GetParam();
    EXPECT_EQ(defaultAttachedOffset(c.kind, c.main, kMainSize, kWorkArea, c.settingsOffset),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DefaultOffsetTest,
    ::testing::Values(
        // To the right: 500 + 380 + 12 = 892.
        OffsetCase{"HistoryRightOfMain", WindowKind::history, {500, 100}, {}, {392, 0}},
        // 1000 + 392 = 1392 does not fit: 1920 - 640 = 1280.
        OffsetCase{"HistoryClampedAtTheRightEdge", WindowKind::history, {1000, 100}, {}, {280, 0}},
        OffsetCase{"AnswerClampedAtTheRightEdge", WindowKind::answer, {1000, 100}, {}, {360, 0}},
        OffsetCase{"SettingsLeftOfMain", WindowKind::settings, {500, 100}, {}, {-432, 0}},
        // 100 - 432 = -332, clamped to the left edge.
        OffsetCase{"SettingsClampedAtTheLeftEdge", WindowKind::settings, {100, 100}, {}, {-100, 0}},
        // Left of the settings window where it really is: 100 - 100 - 420 - 12 = -432 → 0.
        OffsetCase{"VoiceSettingsBesideClampedSettings", WindowKind::voiceSettings, {100, 100},
                   QPointF(-100, 0), {-100, 0}},
        // Never shown settings count as sitting at (-432, 0): 1000 - 432 - 420 - 12 = 136.
        OffsetCase{"VoiceSettingsWithoutSettings", WindowKind::voiceSettings, {1000, 100}, {},
                   {-864, 0}},
        OffsetCase{"HotkeysBesideMovedSettings", WindowKind::hotkeysSettings, {1000, 100},
                   QPointF(-500, 50), {-972, 50}},
        OffsetCase{"ProfileLeftOfMain", WindowKind::profile, {1000, 100}, {}, {-472, 0}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ClampToVisible, WindowTallerThanTheAreaSitsAtItsTop) {
    const QPointF p = clampToVisible({50, 300}, QSizeF(420, 1200), kWorkArea);
    EXPECT_EQ(p, QPointF(50, 0));
}

TEST(ClampToVisible, AreaWithAnOffsetOriginKeepsWindowsInside) {
    const QRectF area(0, 40, 1920, 1000);
    EXPECT_EQ(clampToVisible({-20, 10}, QSizeF(420, 520), area), QPointF(0, 40));
    EXPECT_EQ(clampToVisible({1800, 900}, QSizeF(420, 520), area), QPointF(1500, 520));
}

TEST(ClampToVisible, WithoutAnAreaThePositionStays) {
    EXPECT_EQ(clampToVisible({-5000, 7000}, QSizeF(420, 520), std::nullopt), QPointF(-5000, 7000));
}
