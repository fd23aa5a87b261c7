// Smart capture on a real X server with the real selection window: an xdotool drag over a known
// pattern sends exactly the dragged pixels to the server; Esc sends nothing. Run once unscaled
// and once with QT_SCALE_FACTOR=2, where the picture must still hold the screen's own pixels.
#include "app/desktop/smart_capture_service.h"
#include "app/platform/region_capture/qt_region_capture.h"
#include "app/platform/window_manager/qt_window_manager.h"
#include "app/session/interview_texts.h"
#include "tests/e2e/x11_run.h"
#include "tests/support/fake_desktop.h"
#include "tests/support/interview_session_rig.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

using namespace tarvex;
using namespace tarvex::test;
namespace texts = tarvex::interview_texts;

namespace {

QRgb patternAt(int x, int y) {
    return qRgb(x % 256, y % 256, 16 * (x / 256) + (y / 256));
}

QWidget* selectionWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("RegionSelectionWindow") && w->isVisible()) return w;
    return nullptr;
}

struct SmartCaptureX11 : ::testing::Test {
    void SetUp() override {
        pattern.start(QStringLiteral(TEST_PATTERN_PATH), {});
        ASSERT_TRUE(pattern.waitForStarted());
        ASSERT_TRUE(runUntil([&] {
            return !runTool("xdotool", {"search", "--onlyvisible", "--name", "tarvex-test-pattern"})
                        .isEmpty();
        })) << "the pattern never showed";
        runUntil([] { return false; }, std::chrono::milliseconds(500));  // painted

        // The overlay, away from the region the tests select.
        overlay.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        overlay.setGeometry(QRect(QPoint(500, 300), QSize(150, 150)));
        overlay.show();
        ASSERT_TRUE(runUntil([&] { return overlay.isVisible(); }));

        session.startInterview();
        ASSERT_TRUE(runUntil([&] { return session.ws->isConnected(); }));
    }
    void TearDown() override {
        pattern.kill();
        pattern.waitForFinished();
    }
    // Starts a run and waits until the user could select.
    QCoro::Task<> startRun() {
        auto run = service.captureRegionAndRequestAnswer(&windows, session.vm.get());
        EXPECT_TRUE(runUntil([&] { return selectionWindow() != nullptr; }));
        EXPECT_FALSE(overlay.isVisible()) << "the overlay steps aside while the user selects";
        EXPECT_TRUE(runUntil([&] {
            return !runTool("xdotool",
                            {"search", "--onlyvisible", "--name", "tarvex region selection"})
                        .isEmpty();
        }));
        runUntil([] { return false; }, std::chrono::milliseconds(300));  // mapped and focused
        return run;
    }
    QStringList leftovers() const {
        return QDir(tempDir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot);
    }

    QProcess pattern;
    QWidget overlay;
    QtWindowManager overlayManager{&overlay};
    QtRegionCapture capture;
    Journal journal;
    RecordingSubwindowActions windows{journal};
    QTemporaryDir tempDir;
    SmartCaptureService service{
        capture, overlayManager,
        [] { return QStringLiteral("5ca1ab1e-0000-4000-8000-000000000001"); }, tempDir.path()};
    InterviewSessionRig session;
};

}  // namespace

TEST_F(SmartCaptureX11, ADragSendsExactlyTheDraggedPixels) {
    auto run = startRun();
    xdotool({"mousemove", "100", "120", "mousedown", "1", "mousemove", "200", "200", "mousemove",
             "300", "260", "mouseup", "1"});
    await(std::move(run));

    EXPECT_TRUE(overlay.isVisible()) << "the overlay is back";
    EXPECT_TRUE(journal.entries.contains("windows.openAnswer"));
    ASSERT_TRUE(session.waitForFrames("get_answer", 1))
        << session.vm->statusMessage().toStdString();
    const QByteArray png = QByteArray::fromBase64(QByteArray::fromStdString(
        session.frames("get_answer").back().value("image_png_b64", std::string())));
    const QImage image = QImage::fromData(png, "PNG");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(200, 140));
    int wrong = 0;
    QString first;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb got = image.pixel(x, y) | 0xff000000u;
            if (got != patternAt(100 + x, 120 + y)) {
                if (!wrong++) first = QStringLiteral("(%1,%2): %3").arg(x).arg(y).arg(got, 8, 16);
            }
        }
    }
    EXPECT_EQ(wrong, 0) << "first wrong pixel " << first.toStdString();
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(", ").toStdString();
}

TEST_F(SmartCaptureX11, EscLeavesNoFileAndReportsTheSendFailure) {
    auto run = startRun();
    xdotool({"key", "Escape"});
    await(std::move(run));
    EXPECT_EQ(session.vm->statusMessage(), texts::kSmartCaptureSendFailed);
    EXPECT_TRUE(overlay.isVisible());
    EXPECT_FALSE(journal.entries.contains("windows.openAnswer"));
    drainEvents();
    EXPECT_TRUE(session.frames("get_answer").empty());
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(", ").toStdString();
}

TEST_F(SmartCaptureX11, TwoTriggersInARowOpenOneSelectionAndBothEscapesAreHarmless) {
    auto run = startRun();
    // The second trigger while the user selects: ignored, nothing stacked on the first.
    await(service.captureRegionAndRequestAnswer(&windows, session.vm.get()));
    int selections = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("RegionSelectionWindow") && w->isVisible())
            ++selections;
    EXPECT_EQ(selections, 1);
    EXPECT_FALSE(overlay.isVisible());

    xdotool({"key", "Escape"});
    await(std::move(run));
    EXPECT_TRUE(overlay.isVisible()) << "the overlay is back after the first Esc";
    xdotool({"key", "Escape"});  // the user's second Esc finds no selection left
    drainEvents();
    EXPECT_TRUE(overlay.isVisible());

    // The next capture works as usual.
    auto next = startRun();
    xdotool(
        {"mousemove", "100", "120", "mousedown", "1", "mousemove", "160", "150", "mouseup", "1"});
    await(std::move(next));
    ASSERT_TRUE(session.waitForFrames("get_answer", 1))
        << session.vm->statusMessage().toStdString();
    const QImage image = QImage::fromData(
        QByteArray::fromBase64(QByteArray::fromStdString(
            session.frames("get_answer").back().value("image_png_b64", std::string()))),
        "PNG");
    EXPECT_EQ(image.size(), QSize(60, 30));
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(", ").toStdString();
}
