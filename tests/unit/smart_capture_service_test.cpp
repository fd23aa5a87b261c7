// Smart capture over a scripted region capture, with the real session and a scripted server:
// the overlay stepping aside, the hand-off, the status lines and the temporary file.
#include "app/desktop/smart_capture_service.h"
#include "app/session/interview_texts.h"
#include "tests/support/desktop_rig.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

using namespace tarvex;
using namespace tarvex::test;
namespace texts = tarvex::interview_texts;
using Outcome = ScriptedRegionCapture::Outcome;

namespace {

struct SmartCaptureFixture : ::testing::Test {
    SmartCaptureFixture() {
        rig.capture.whileSelecting = [this] { visibleWhileSelecting = rig.mainWindow.visible; };
    }
    void run() { await(rig.smartCapture.captureRegionAndRequestAnswer(&rig.windows, &rig.vm())); }

    DesktopRig rig;
    std::optional<bool> visibleWhileSelecting;
};

}  // namespace

TEST_F(SmartCaptureFixture, SendsThePictureWithAnAnswerRequestAndDeletesTheFile) {
    rig.session.startInterview();
    ASSERT_TRUE(runUntil([&] { return rig.session.ws->isConnected(); }));
    run();
    EXPECT_EQ(visibleWhileSelecting, false) << "the overlay steps aside while the user selects";
    EXPECT_EQ(rig.journal.entries,
              QStringList({"wm.hide", "capture", "wm.show", "wm.focus", "windows.openAnswer"}))
        << "shown again before the picture is read, answer window before the hand-off";
    ASSERT_TRUE(rig.session.waitForFrames("get_answer", 1));
    const auto request = rig.session.frames("get_answer").back();
    EXPECT_EQ(QByteArray::fromBase64(
                  QByteArray::fromStdString(request.value("image_png_b64", std::string()))),
              rig.capture.png);
    EXPECT_EQ(rig.vm().lastCmdEScreenshot(), rig.capture.png);
    EXPECT_TRUE(rig.leftoverFiles().isEmpty()) << rig.leftoverFiles().join(", ").toStdString();
}

TEST_F(SmartCaptureFixture, TheTemporaryFileIsNamedForTheRunInTheTemporaryFolder) {
    run();
    ASSERT_EQ(rig.capture.paths.size(), 1);
    EXPECT_EQ(rig.capture.paths[0],
              QDir::toNativeSeparators(QDir(rig.tempDir.path())
                                           .filePath("tarvex_capture_00000000-0000-4000-8000-"
                                                     "000000000001.png")));
    run();
    ASSERT_EQ(rig.capture.paths.size(), 2);
    EXPECT_NE(rig.capture.paths[1], rig.capture.paths[0]) << "a new name for every run";
}

TEST_F(SmartCaptureFixture, ACancelledSelectionEndsInTheSendFailureStatus) {
    rig.capture.outcome = Outcome::cancel;
    LogCapture log;
    run();
    EXPECT_EQ(rig.vm().statusMessage(), texts::kSmartCaptureSendFailed);
    EXPECT_EQ(log.lines.filter("[smart_capture] read/send failed: ").size(), 1);
    EXPECT_FALSE(rig.journal.entries.contains("windows.openAnswer"));
    EXPECT_TRUE(rig.mainWindow.visible);
    EXPECT_TRUE(rig.leftoverFiles().isEmpty());
}

TEST_F(SmartCaptureFixture, AFailedCaptureShowsTheOverlayAgainAndLeavesNoFile) {
    rig.capture.outcome = Outcome::fail;
    LogCapture log;
    run();
    EXPECT_EQ(rig.vm().statusMessage(), texts::kSmartCaptureFailed);
    EXPECT_TRUE(log.contains("[smart_capture] capture failed: no screen to capture"));
    EXPECT_EQ(rig.journal.entries, QStringList({"wm.hide", "capture", "wm.show", "wm.focus"}));
    EXPECT_TRUE(rig.leftoverFiles().isEmpty()) << "even a half-written picture is deleted";
}

TEST_F(SmartCaptureFixture, AnEmptyPictureSendsNothingAndIsDeleted) {
    rig.session.startInterview();
    rig.capture.outcome = Outcome::writeEmpty;
    const QString status = rig.vm().statusMessage();
    run();
    EXPECT_FALSE(rig.journal.entries.contains("windows.openAnswer"));
    EXPECT_EQ(rig.vm().statusMessage(), status);
    drainEvents();
    EXPECT_TRUE(rig.session.frames("get_answer").empty());
    EXPECT_TRUE(rig.leftoverFiles().isEmpty());
}

TEST_F(SmartCaptureFixture, APictureWrittenElsewhereIsReadFromThereAndDeleted) {
    rig.capture.outcome = Outcome::writeElsewhere;
    rig.capture.elsewhere = QDir(rig.tempDir.path()).filePath("chosen-by-the-system.png");
    run();
    EXPECT_TRUE(rig.journal.entries.contains("windows.openAnswer"));
    EXPECT_EQ(rig.vm().statusMessage(), texts::kCaptureStartInterviewFirst)
        << "the session received the picture";
    EXPECT_TRUE(rig.leftoverFiles().isEmpty());
}

TEST_F(SmartCaptureFixture, NothingHappensWhileAnAnswerIsLoading) {
    rig.answerInFlight();
    ASSERT_TRUE(rig.vm().isAnswerLoading());
    rig.journal.entries.clear();
    run();
    EXPECT_TRUE(rig.journal.entries.isEmpty()) << "no capture, the overlay stays";
    EXPECT_TRUE(rig.mainWindow.visible);
}

TEST_F(SmartCaptureFixture, AHiddenOverlayIsNeitherHiddenNorShown) {
    rig.mainWindow.visible = false;
    run();
    EXPECT_EQ(rig.journal.entries, QStringList({"capture", "windows.openAnswer"}));
    EXPECT_FALSE(rig.mainWindow.visible);
}

TEST_F(SmartCaptureFixture, ASecondTriggerWhileTheUserSelectsIsIgnored) {
    rig.capture.holdSelection = true;
    auto first = rig.smartCapture.captureRegionAndRequestAnswer(&rig.windows, &rig.vm());
    ASSERT_TRUE(runUntil([&] { return bool(rig.capture.releaseSelection); }));
    ASSERT_TRUE(rig.smartCapture.isRunning());
    LogCapture log;
    run();  // the second trigger: returns at once
    EXPECT_EQ(rig.capture.paths.size(), 1) << "no second selection stacked on the first";
    EXPECT_FALSE(rig.mainWindow.visible) << "the first run still has the overlay out of the way";
    EXPECT_TRUE(log.contains("[smart_capture] a capture is already running; this one is ignored"));

    auto release = std::move(rig.capture.releaseSelection);
    release(true);
    await(std::move(first));
    EXPECT_TRUE(rig.mainWindow.visible) << "the first run ends as usual";
    EXPECT_FALSE(rig.smartCapture.isRunning());
    EXPECT_TRUE(rig.journal.entries.contains("windows.openAnswer"));
    EXPECT_TRUE(rig.leftoverFiles().isEmpty());

    rig.capture.holdSelection = false;
    run();
    EXPECT_EQ(rig.capture.paths.size(), 2) << "a trigger after the run has ended captures again";
}
