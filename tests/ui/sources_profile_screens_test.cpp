// The prompt sources and profile windows' screens against a probe main window.
#include "app/ui/widgets/action_button.h"
#include "app/ui/widgets/busy_spinner.h"
#include "app/ui/widgets/info_row.h"
#include "app/ui/widgets/subwindow_box.h"
#include "app/ui/widgets/tiny_action_button.h"
#include "app/ui/windows/profile_window.h"
#include "app/ui/windows/prompt_sources_window.h"
#include "tests/ui/screens_rig.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace tarvex;
using namespace tarvex::test;
using namespace tarvex::ui;

namespace {

using Json = nlohmann::ordered_json;

Json sources(Json fields) {
    return Json{{"promptSources", std::move(fields)}};
}

}  // namespace

TEST(PromptSourcesBody, ATypedUrlSurvivesAPushOfTheOldOneAndFollowsAgainOnceTakenOver) {
    ScreenRig rig;
    auto* body = rig.mount<PromptSourcesBody>(WindowKind::promptSources, {420, 560});
    body->showState(sources({{"jobUrl", "https://old.example/job"}}));
    EXPECT_EQ(body->urlField()->text(), QStringLiteral("https://old.example/job"));

    body->urlField()->clear();
    QTest::keyClicks(body->urlField(), QStringLiteral("  https://new.example/role "));
    EXPECT_TRUE(body->urlEdited());
    body->showState(sources({{"jobUrl", "https://old.example/job"}, {"isBusy", true}}));
    EXPECT_EQ(body->urlField()->text(), QStringLiteral("  https://new.example/role "))
        << "a push of the old URL leaves the typing alone";

    QTest::keyClick(body->urlField(), Qt::Key_Return);
    ASSERT_TRUE(rig.waitForCalls(1)) << "Enter sends, also while busy";
    EXPECT_EQ(rig.calls[0].method, QLatin1String(calls::kAttachJobUrl));
    EXPECT_EQ(rig.calls[0].argument, Value("https://new.example/role"));

    body->showState(sources({{"jobUrl", "https://new.example/role"}, {"jobChars", 900}}));
    EXPECT_FALSE(body->urlEdited()) << "the main window took the URL over";
    body->showState(sources({{"jobUrl", ""}, {"jobChars", 0}}));  // after "Clear"
    EXPECT_TRUE(body->urlField()->text().isEmpty());
}

TEST(PromptSourcesBody, AnEmptyStateShowsNothingAttachedAndOnlyTheActionsThatMakeSense) {
    ScreenRig rig;
    auto* body = rig.mount<PromptSourcesBody>(WindowKind::promptSources, {420, 560});
    body->showState(Json::object());
    EXPECT_EQ(body->resumeBox()->text(), QStringLiteral("Not attached"));
    EXPECT_TRUE(body->resumeBox()->showsPlaceholder());
    EXPECT_FALSE(body->resumeCount()->isVisible());
    EXPECT_FALSE(body->jobCount()->isVisible());
    EXPECT_FALSE(body->clearResumeButton()->isEnabled());
    EXPECT_FALSE(body->clearJobButton()->isEnabled());
    EXPECT_TRUE(body->analyzeButton()->isEnabled());
    EXPECT_TRUE(body->choosePdfButton()->isEnabled());
    EXPECT_FALSE(body->activityRow()->isVisible());
    EXPECT_FALSE(body->errorLine()->isVisible());
}

TEST(PromptSourcesBody, CountsAndClearFollowTheCharacterCounts) {
    ScreenRig rig;
    auto* body = rig.mount<PromptSourcesBody>(WindowKind::promptSources, {420, 560});
    body->showState(sources({{"resumeFileName", "cv.pdf"}, {"resumeChars", 0}}));
    EXPECT_EQ(body->resumeBox()->text(), QStringLiteral("cv.pdf"));
    EXPECT_FALSE(body->clearResumeButton()->isEnabled()) << "a name without text cannot be cleared";

    body->showState(sources({{"resumeFileName", "cv.pdf"},
                             {"resumeChars", 1500.7},
                             {"jobUrl", " "},
                             {"jobChars", "12"}}));
    EXPECT_EQ(body->resumeCount()->text(), QStringLiteral("1500 chars"));
    EXPECT_TRUE(body->clearResumeButton()->isEnabled());
    EXPECT_FALSE(body->clearJobButton()->isEnabled()) << "a blank URL and a count that is text";

    body->showState(sources({{"jobUrl", "https://a.example"}, {"isBusy", true}}));
    EXPECT_FALSE(body->clearJobButton()->isEnabled()) << "busy";
    EXPECT_FALSE(body->analyzeButton()->isEnabled());
    EXPECT_FALSE(body->choosePdfButton()->isEnabled());
}

TEST(PromptSourcesBody, ActivityLineAndError) {
    ScreenRig rig;
    auto* body = rig.mount<PromptSourcesBody>(WindowKind::promptSources, {420, 560});
    body->showState(sources({{"isBusy", true}, {"status", ""}}));
    EXPECT_TRUE(body->activityRow()->isVisible());
    EXPECT_TRUE(body->activitySpinner()->isVisible());
    EXPECT_EQ(body->activityText()->text(), QStringLiteral("Analyzing…"));

    body->showState(
        sources({{"isBusy", false}, {"status", "Резюме прикреплено"}, {"error", nullptr}}));
    EXPECT_TRUE(body->activityRow()->isVisible());
    EXPECT_FALSE(body->activitySpinner()->isVisible());
    EXPECT_EQ(body->activityText()->text(), QStringLiteral("Резюме прикреплено"));
    EXPECT_FALSE(body->errorLine()->isVisible());

    body->showState(sources({{"error", "Не удалось прочитать PDF"}}));
    EXPECT_FALSE(body->activityRow()->isVisible());
    EXPECT_TRUE(body->errorLine()->isVisible());
    EXPECT_EQ(body->errorLine()->text(), QStringLiteral("Не удалось прочитать PDF"));
}

TEST(PromptSourcesBody, APickedPdfGoesAsBytesWithItsNameOrAsAPath) {
    ScreenRig rig;
    auto* body = rig.mount<PromptSourcesBody>(WindowKind::promptSources, {420, 560});
    body->showState(Json::object());

    rig.picked =
        PickedFile{QStringLiteral("   "), QStringLiteral("/tmp/x.pdf"), QByteArray("%PDF-1.4")};
    await(body->pickAndAttachResumePdf());
    ASSERT_EQ(rig.calls.size(), 1u);
    EXPECT_EQ(rig.calls[0].method, QLatin1String(calls::kAttachResumePdfBytes));
    EXPECT_EQ(rig.calls[0].argument,
              Value(ValueMap{{"name", "resume.pdf"}, {"bytes", QByteArray("%PDF-1.4")}}));

    rig.picked = PickedFile{QStringLiteral(" cv.pdf "), QStringLiteral("/home/u/cv.pdf"), {}};
    await(body->pickAndAttachResumePdf());
    ASSERT_EQ(rig.calls.size(), 2u);
    EXPECT_EQ(rig.calls[1].method, QLatin1String(calls::kAttachResumePdfPath));
    EXPECT_EQ(rig.calls[1].argument, Value("/home/u/cv.pdf"));

    rig.picked = PickedFile{QStringLiteral("cv.pdf"), QStringLiteral("  "), {}};
    await(body->pickAndAttachResumePdf());
    rig.picked.reset();  // cancelled
    await(body->pickAndAttachResumePdf());
    EXPECT_EQ(rig.calls.size(), 2u) << "neither bytes nor a path, or no file: nothing sent";
}

TEST(PromptSourcesBody, ButtonsSendTheirCalls) {
    ScreenRig rig;
    auto* body = rig.mount<PromptSourcesBody>(WindowKind::promptSources, {420, 560});
    body->showState(sources({{"resumeFileName", "cv.pdf"},
                             {"resumeChars", 10},
                             {"jobUrl", "https://a.example"},
                             {"jobChars", 5}}));
    QTest::mouseClick(body->clearResumeButton(), Qt::LeftButton);
    ASSERT_TRUE(rig.waitForCalls(1));
    QTest::mouseClick(body->analyzeButton(), Qt::LeftButton);
    ASSERT_TRUE(rig.waitForCalls(2));
    QTest::mouseClick(body->clearJobButton(), Qt::LeftButton);
    ASSERT_TRUE(rig.waitForCalls(3));
    EXPECT_EQ(rig.methods(),
              (QStringList{calls::kClearResume, calls::kAttachJobUrl, calls::kClearJob}));
    EXPECT_EQ(rig.calls[1].argument, Value("https://a.example"));
}

TEST(ProfileBody, SwitchesToSignOutAsSoonAsASignedInStateArrives) {
    ScreenRig rig;
    auto* body = rig.mount<ProfileBody>(WindowKind::profile, {460, 360});
    body->showState(Json{{"isSignedIn", "true"}});  // only the boolean counts
    EXPECT_EQ(body->statusRow()->value(), QStringLiteral("Signed out"));
    EXPECT_TRUE(body->signInButton()->isVisible());
    EXPECT_FALSE(body->signOutButton()->isVisible());
    EXPECT_FALSE(body->readyText()->isVisible());
    QTest::mouseClick(body->signInButton(), Qt::LeftButton);
    ASSERT_TRUE(rig.waitForCalls(1));
    EXPECT_EQ(rig.calls[0].method, QLatin1String(calls::kAuthOpenLogin));

    body->showState(Json{{"isSignedIn", true}});
    EXPECT_EQ(body->statusRow()->value(), QStringLiteral("Signed in"));
    EXPECT_FALSE(body->signInButton()->isVisible());
    EXPECT_TRUE(body->signOutButton()->isVisible());
    EXPECT_TRUE(body->readyText()->isVisible());
    QTest::mouseClick(body->signOutButton(), Qt::LeftButton);
    ASSERT_TRUE(rig.waitForCalls(2));
    EXPECT_EQ(rig.calls[1].method, QLatin1String(calls::kAuthSignOut));
}

TEST(ProfileBody, AMainWindowThatFailsTheCallChangesNothing) {
    ScreenRig rig;
    rig.failCalls = true;
    auto* body = rig.mount<ProfileBody>(WindowKind::profile, {460, 360});
    body->showState(Json{{"isSignedIn", false}});
    QTest::mouseClick(body->signInButton(), Qt::LeftButton);
    ASSERT_TRUE(rig.waitForCalls(1));
    drainEvents();
    EXPECT_TRUE(body->signInButton()->isVisible());
}
