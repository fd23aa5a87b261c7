// The segmented choice button in both of its looks.
#include "app/ui/widgets/settings_segment_button.h"

#include <gtest/gtest.h>

using tarvex::ui::SettingsSegmentButton;
using Look = SettingsSegmentButton::Look;

namespace {

// The pill sits in a row sized to its labels: moving the selection must not make it jump.
TEST(SettingsSegmentButton, APillKeepsItsWidthWhenSelectedAndShowsItsWholeLabel) {
    SettingsSegmentButton pill(Look::pill);
    pill.setLabel(QStringLiteral("Weibliche Stimme mit Akzent"));
    const QSize idle = pill.sizeHint();
    pill.resize(idle);
    pill.setSelected(true);
    EXPECT_EQ(pill.sizeHint(), idle);
    EXPECT_EQ(pill.shownLabel(), QStringLiteral("Weibliche Stimme mit Akzent"))
        << "the bold label fits the width measured when it was not selected";
}

struct LookCase {
    const char* name;
    Look look;
    int height;
    QSizePolicy::Policy horizontal;
};

class Looks : public ::testing::TestWithParam<LookCase> {};

TEST_P(Looks, HaveTheirHeightAndCutALongLabelWithAnEllipsis) {
    const LookCase& c = GetParam();
    SettingsSegmentButton button(c.look);
    EXPECT_EQ(button.look(), c.look);
    EXPECT_EQ(button.height(), c.height);
    EXPECT_EQ(button.sizeHint().height(), c.height);
    EXPECT_EQ(button.sizePolicy().horizontalPolicy(), c.horizontal);
    button.setLabel(QStringLiteral("Diktat mit sehr langem Namen"));
    button.resize(button.minimumSizeHint().width() + 10, c.height);
    EXPECT_TRUE(button.shownLabel().endsWith(QStringLiteral("…")))
        << button.shownLabel().toStdString();
    button.resize(button.sizeHint());
    EXPECT_EQ(button.shownLabel(), QStringLiteral("Diktat mit sehr langem Namen"));
}

INSTANTIATE_TEST_SUITE_P(
    SettingsSegmentButton, Looks,
    ::testing::Values(
        LookCase{"segment", Look::segment, SettingsSegmentButton::kHeight, QSizePolicy::Expanding},
        LookCase{"pill", Look::pill, SettingsSegmentButton::kPillHeight, QSizePolicy::Preferred}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
