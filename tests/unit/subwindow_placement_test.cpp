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
    std::optional<QRectF> area = kWorkArea;
    QSizeF mainSize = kMainSize;
};

class DefaultOffsetTest : public ::testing::TestWithParam<OffsetCase> {};

}  // namespace

TEST_P(DefaultOffsetTest, PlacesBesideTheMainWindowInsideTheWorkArea) {
    const OffsetCase& c = GetParam();
    EXPECT_EQ(defaultAttachedOffset(c.kind, c.main, c.mainSize, c.area, c.settingsOffset),
              c.expected);
}

// The main window is 380 wide: a window covering more than 190 of it goes to the other side when
// it fits there.
INSTANTIATE_TEST_SUITE_P(
    Table, DefaultOffsetTest,
    ::testing::Values(
        // To the right: 500 + 380 + 12 = 892.
        OffsetCase{"HistoryRightOfMain", WindowKind::history, {500, 100}, {}, {392, 0}},
        // 1000 + 392 = 1392 does not fit: 1920 - 640 = 1280, covering 100 of the main window.
        OffsetCase{"HistoryClampedAtTheRightEdge", WindowKind::history, {1000, 100}, {}, {280, 0}},
        OffsetCase{"AnswerClampedAtTheRightEdge", WindowKind::answer, {1000, 100}, {}, {360, 0}},
        OffsetCase{"SettingsLeftOfMain", WindowKind::settings, {500, 100}, {}, {-432, 0}},
        // 300 - 432 = -132, clamped to the left edge, covering 120 of the main window.
        OffsetCase{"SettingsClampedAtTheLeftEdge", WindowKind::settings, {300, 100}, {}, {-300, 0}},
        // Never shown settings count as sitting at (-432, 0): 1000 - 432 - 420 - 12 = 136.
        OffsetCase{
            "VoiceSettingsWithoutSettings", WindowKind::voiceSettings, {1000, 100}, {}, {-864, 0}},
        OffsetCase{"HotkeysBesideMovedSettings",
                   WindowKind::hotkeysSettings,
                   {1000, 100},
                   QPointF(-500, 50),
                   {-972, 50}},
        OffsetCase{"ProfileLeftOfMain", WindowKind::profile, {1000, 100}, {}, {-472, 0}},

        // The main window at the top right of the work area: clamped, the answer and history
        // windows would cover all of it, so they go to its left.
        OffsetCase{"AnswerBesideMainAtTheTopRight", WindowKind::answer, {1528, 12}, {}, {-572, 0}},
        OffsetCase{
            "HistoryBesideMainAtTheTopRight", WindowKind::history, {1528, 12}, {}, {-652, 0}},
        // Clamped to 1360 the answer window covers exactly half (1360..1550): it stays; one
        // pixel more and it goes to the left.
        OffsetCase{"AnswerCoveringExactlyHalfStays", WindowKind::answer, {1170, 100}, {}, {190, 0}},
        OffsetCase{
            "AnswerCoveringMoreThanHalfMoves", WindowKind::answer, {1171, 100}, {}, {-572, 0}},
        // 100 - 432 clamped to 0 would cover 320: the settings window goes right, 100 + 392.
        OffsetCase{
            "SettingsAtTheLeftEdgeGoesRight", WindowKind::settings, {100, 100}, {}, {392, 0}},
        // Left of settings at (-100, 0) clamps to 0 and covers 320: right of the main window.
        OffsetCase{"VoiceSettingsBesideClampedSettingsGoesRight",
                   WindowKind::voiceSettings,
                   {100, 100},
                   QPointF(-100, 0),
                   {392, 0}},
        // The settings window already went right: the voice settings window goes beyond it,
        // 392 + 420 + 12 = 824, instead of on top of it.
        OffsetCase{"VoiceSettingsBeyondSettingsOnTheRight",
                   WindowKind::voiceSettings,
                   {100, 100},
                   QPointF(392, 0),
                   {824, 0}},
        // The hotkeys window is wider than the settings window: at the left edge it covers 210
        // of a main window at 250, where the settings window covers only 170.
        OffsetCase{"HotkeysWiderThanSettingsGoesRight",
                   WindowKind::hotkeysSettings,
                   {250, 100},
                   QPointF(-250, 0),
                   {392, 0}},
        // No room on the other side either: the clamped position stays.
        OffsetCase{"AnswerWithoutRoomOnTheLeftStaysClamped",
                   WindowKind::answer,
                   {500, 0},
                   {},
                   {-60, 0},
                   QRectF(0, 0, 1000, 800)},
        OffsetCase{"SettingsWithoutRoomOnTheRightStaysClamped",
                   WindowKind::settings,
                   {100, 100},
                   {},
                   {-100, 0},
                   QRectF(0, 0, 900, 1040)},
        // Side by side with no vertical overlap nothing is hidden.
        OffsetCase{"VoiceSettingsBelowAShortMainWindowStays",
                   WindowKind::voiceSettings,
                   {100, 0},
                   QPointF(-100, 400),
                   {-100, 400},
                   kWorkArea,
                   QSizeF(380, 200)},
        // Without a work area nothing is clamped, so nothing is moved over the main window.
        OffsetCase{"AnswerWithoutAnAreaStaysRight",
                   WindowKind::answer,
                   {1528, 12},
                   {},
                   {392, 0},
                   std::nullopt}),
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
