// Keyboard focus: icon-only buttons are reachable with Tab, and a control draws its focus ring
// only when the keyboard brought the focus, not after a click.
#include "app/ui/widgets/focus_ring.h"
#include "app/ui/theme/style_sheet.h"
#include "app/ui/widgets/action_button.h"
#include "app/ui/widgets/app_language_pill.h"
#include "app/ui/widgets/capsule_icon_button.h"
#include "app/ui/widgets/hover_icon_button.h"
#include "app/ui/widgets/settings_segment_button.h"
#include "app/ui/widgets/settings_select.h"
#include "tests/support/await.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>

#include <functional>
#include <memory>

using namespace tarvex;
using namespace tarvex::test;
using namespace tarvex::ui;

namespace {

// Pixels of the ring's blue (37, 99, 235), which no control uses in its resting look.
int ringPixels(QWidget* w) {
    const QImage image = w->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.blue() > 170 && c.red() < 110 && c.green() < 150 && c.alpha() > 60) ++count;
        }
    return count;
}

struct Control {
    const char* name;
    std::function<QAbstractButton*(QWidget*)> make;
};

class FocusRing : public ::testing::TestWithParam<Control> {};

}  // namespace

TEST_P(FocusRing, ShowsForTabFocusOnlyAndNeverAfterAClick) {
    QWidget frame;
    frame.setStyleSheet(theme::styleSheet());
    auto* layout = new QHBoxLayout(&frame);
    auto* field = new QLineEdit(&frame);  // where the user types before reaching the control
    layout->addWidget(field);
    QAbstractButton* control = GetParam().make(&frame);
    layout->addWidget(control);
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    field->setFocus(Qt::MouseFocusReason);
    drainEvents();
    const int resting = ringPixels(control);

    QTest::mouseClick(control, Qt::LeftButton);
    drainEvents();
    EXPECT_FALSE(focus_ring::shown(*control));
    EXPECT_EQ(ringPixels(control), resting) << "no ring after a click";

    field->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(field, Qt::Key_Tab);
    drainEvents();
    ASSERT_EQ(QApplication::focusWidget(), control) << "Tab reaches it";
    EXPECT_TRUE(focus_ring::shown(*control));
    EXPECT_GT(ringPixels(control), resting + 10) << "a visible ring";

    // Leaving the window and coming back keeps a keyboard focus as it was.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    EXPECT_EQ(QApplication::focusWidget(), control);
    EXPECT_TRUE(focus_ring::shown(*control));

    QTest::keyClick(control, Qt::Key_Backtab);
    drainEvents();
    EXPECT_FALSE(focus_ring::shown(*control)) << "gone with the focus";
    EXPECT_EQ(ringPixels(control), resting);
}

INSTANTIATE_TEST_SUITE_P(
    Controls, FocusRing,
    ::testing::Values(
        Control{"capsule",
                [](QWidget* p) {
                    return new CapsuleIconButton(QStringLiteral("close"), QString(), 16, 34, p);
                }},
        Control{"hover",
                [](QWidget* p) {
                    return new HoverIconButton(QStringLiteral("tune"), HoverShape::capsule, p);
                }},
        Control{"languagePill", [](QWidget* p) { return new AppLanguagePill(AppLanguage::en, p); }},
        Control{"actionButton",
                [](QWidget* p) {
                    auto* b = new ActionButton(false, p);
                    b->setLabel(QStringLiteral("Start interview"));
                    return b;
                }},
        Control{"segment",
                [](QWidget* p) {
                    auto* b = new SettingsSegmentButton(p);
                    b->setLabel(QStringLiteral("Interview"));
                    return b;
                }},
        Control{"segmentPill",
                [](QWidget* p) {
                    auto* b = new SettingsSegmentButton(SettingsSegmentButton::Look::pill, p);
                    b->setLabel(QStringLiteral("Female"));
                    return b;
                }},
        Control{"select",
                [](QWidget* p) {
                    auto* s = new SettingsSelect(p);
                    s->setValues({QStringLiteral("a"), QStringLiteral("b")}, {});
                    return s;
                }}),
    [](const auto& p) { return std::string(p.param.name); });

// A click on an icon button leaves the focus in the field the user was typing in.
TEST(FocusRing, AClickOnAnIconButtonKeepsTheFieldsFocus) {
    QWidget frame;
    auto* layout = new QHBoxLayout(&frame);
    auto* field = new QLineEdit(&frame);
    auto* button = new CapsuleIconButton(QStringLiteral("close"), QString(), 16, 34, &frame);
    layout->addWidget(field);
    layout->addWidget(button);
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    field->setFocus(Qt::MouseFocusReason);
    QTest::mouseClick(button, Qt::LeftButton);
    drainEvents();
    EXPECT_EQ(QApplication::focusWidget(), field);
}
