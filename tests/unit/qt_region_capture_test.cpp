// The region capture with its own selection window, on Qt's offscreen screen: one selection at a
// time, Esc and a drag one after another, and the picture of exactly the dragged pixels.
#include "app/platform/region_capture/qt_region_capture.h"
#include "app/platform/region_capture/region_selection_window.h"
#include "tests/support/await.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace tarvex;
using namespace tarvex::test;

namespace {

// The selection window the running capture shows, once it is on screen.
RegionSelectionWindow* openSelection() {
    RegionSelectionWindow* found = nullptr;
    runUntil([&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<RegionSelectionWindow*>(widget);
            if (window && window->isVisible()) found = window;
        }
        return found != nullptr;
    });
    return found;
}

struct RegionCaptureFixture : ::testing::Test {
    QString pathOf(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }

    QTemporaryDir folder;
    QtRegionCapture capture;
};

}  // namespace

TEST_F(RegionCaptureFixture, CapturesOneAfterAnotherWithEscThenADrag) {
    ASSERT_TRUE(folder.isValid());
    // Two cancelled selections in a row, then a real one: each capture lets go of the screen
    // picture it took exactly once.
    for (const char* name : {"first.png", "second.png"}) {
        auto running = capture.captureRegion(pathOf(name));
        RegionSelectionWindow* window = openSelection();
        ASSERT_NE(window, nullptr) << name;
        QTest::keyClick(window, Qt::Key_Escape);
        EXPECT_EQ(await(std::move(running)), std::nullopt) << name;
        EXPECT_FALSE(QFile::exists(pathOf(name))) << "a cancelled selection writes nothing";
    }

    auto running = capture.captureRegion(pathOf("drag.png"));
    RegionSelectionWindow* window = openSelection();
    ASSERT_NE(window, nullptr);
    const qreal ratio = window->devicePixelRatioF();  // the window is gone once the drag ends
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(20, 30));
    QTest::mouseMove(window, QPoint(60, 50));
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(120, 90));
    const std::optional<QString> written = await(std::move(running));
    ASSERT_EQ(written, pathOf("drag.png"));
    const QImage picture(*written);
    EXPECT_EQ(picture.size(), (QSizeF(100, 60) * ratio).toSize());
    EXPECT_EQ(QFile::permissions(*written) & (QFile::ReadGroup | QFile::ReadOther),
              QFile::Permissions())
        << "a picture of the user's screen is readable by the user alone";
}

TEST_F(RegionCaptureFixture, ASecondCaptureWhileOneIsOpenIsRefusedAndTheFirstGoesOn) {
    ASSERT_TRUE(folder.isValid());
    auto first = capture.captureRegion(pathOf("first.png"));
    RegionSelectionWindow* window = openSelection();
    ASSERT_NE(window, nullptr);

    EXPECT_THROW(await(capture.captureRegion(pathOf("second.png"))), std::runtime_error);
    int selections = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<RegionSelectionWindow*>(widget) && widget->isVisible()) ++selections;
    EXPECT_EQ(selections, 1) << "no second selection window stacked on the first";

    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_EQ(await(std::move(first)), std::nullopt);

    // The refusal lasts only while a selection is open.
    auto next = capture.captureRegion(pathOf("next.png"));
    window = openSelection();
    ASSERT_NE(window, nullptr);
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_EQ(await(std::move(next)), std::nullopt);
}
