// The overlay bound to the real session, sign-in and subwindow manager (offscreen).
#include "app/session/interview_texts.h"
#include "app/ui/overlay/additional_question_input.h"
#include "app/ui/overlay/get_answer_button.h"
#include "app/ui/overlay/overlay_header.h"
#include "app/ui/overlay/prompt_editor.h"
#include "app/ui/overlay/screenshot_preview.h"
#include "app/ui/overlay/transcript_card.h"
#include "app/ui/theme/glass_card.h"
#include "app/ui/widgets/action_button.h"
#include "app/ui/widgets/hover_icon_button.h"
#include "app/ui/widgets/notice.h"
#include "app/ui/widgets/reveal_box.h"
#include "app/ui/widgets/status_dot.h"
#include "app/ui/widgets/text_box.h"
#include "app/ui/widgets/tiny_action_button.h"
#include "tests/support/refusing_ws_server.h"
#include "tests/ui/overlay_rig.h"
#include "tests/ui/tab_stops.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

using namespace tarvex;
using namespace tarvex::test;
using tarvex::ui::OverlayPage;

namespace {

void click(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
    drainEvents();
}

}  // namespace

TEST(OverlayPage, AnEmptyTranscriptShowsTheMarkAndNoCountOneItemShowsOne) {
    OverlayRig o;
    ui::TranscriptCard* card = o.page->transcriptCard();
    EXPECT_TRUE(card->showsEmptyMark());
    EXPECT_EQ(card->countText(), QString());
    o.rig.vm->onTranscript(QStringLiteral("Tell me about yourself?"));
    drainEvents();
    EXPECT_FALSE(card->showsEmptyMark());
    EXPECT_EQ(card->countText(), QStringLiteral("1"));
    ASSERT_EQ(card->entries().size(), 1u);
    EXPECT_EQ(card->entries()[0].text, QStringLiteral("Tell me about yourself?"));
    EXPECT_EQ(card->speakerLabel(card->entries()[0].speaker), QStringLiteral("Interviewer"));
    EXPECT_EQ(card->speakerLabel(QStringLiteral("candidate")), QStringLiteral("You"));
}

TEST(OverlayPage, WhitespaceStatusAndErrorShowNothingAndCopyNothing) {
    OverlayRig o;
    o.rig.vm->setStatusMessage(QStringLiteral("  \n "));
    o.rig.vm->onError(QStringLiteral("   "), std::nullopt);
    o.rig.vm->setStatusMessage(QStringLiteral(" \t"));
    drainEvents();
    EXPECT_TRUE(o.page->statusLine()->isHidden());
    EXPECT_TRUE(o.page->errorNotice()->isHidden());
    click(o.page->copyButton());
    EXPECT_TRUE(o.clipboard.isEmpty()) << "a blank message puts nothing on the clipboard";

    o.rig.vm->onError(QStringLiteral("  Server unreachable \n"), std::nullopt);
    drainEvents();
    EXPECT_FALSE(o.page->statusLine()->isHidden()) << "an error comes with its status line";
    ASSERT_FALSE(o.page->errorNotice()->isHidden());
    EXPECT_EQ(o.page->errorNotice()->title(), QStringLiteral("Message"));
    click(o.page->copyButton());
    EXPECT_EQ(o.clipboard, QStringList{QStringLiteral("Server unreachable")});
}

TEST(OverlayPage, AFocusedFollowUpFieldIsNotOverwrittenUntilTheUserLeavesIt) {
    OverlayRig o;
    QLineEdit* field = o.page->transcriptCard()->followUp()->field();
    o.page->window()->activateWindow();
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    QTest::keyClicks(field, QStringLiteral("why Kotlin"));
    drainEvents();
    EXPECT_EQ(o.rig.vm->additionalQuestionText(), QStringLiteral("why Kotlin"))
        << "every edit reaches the session at once";
    await(o.rig.vm->stopAll());
    drainEvents();
    EXPECT_EQ(o.rig.vm->additionalQuestionText(), QString());
    EXPECT_EQ(field->text(), QStringLiteral("why Kotlin")) << "the typed text stays while focused";

    o.page->promptEditor()->field()->setFocus();
    o.rig.vm->setStatusMessage(QStringLiteral("next change"));
    drainEvents();
    EXPECT_EQ(field->text(), QString())
        << "the next rebuild after leaving shows the session's value";
}

TEST(OverlayPage, ThreeQuickKeystrokesWriteThePromptOnceAfterTheLastOne) {
    OverlayRig o;
    QPlainTextEdit* field = o.page->promptEditor()->field();
    field->setFocus();
    const int before = o.rig.notifications;
    QTest::keyClicks(field, QStringLiteral("abc"));
    drainEvents();
    const auto pending = o.pageTimers.pending(OverlayPage::kPromptDebounce);
    ASSERT_EQ(pending.size(), 1u) << "each keystroke replaces the pending write";
    EXPECT_EQ(o.rig.vm->customPrompt(), QString()) << "nothing is written while typing";
    EXPECT_EQ(o.rig.notifications, before);
    ASSERT_TRUE(o.pageTimers.fire(OverlayPage::kPromptDebounce));
    EXPECT_EQ(o.rig.vm->customPrompt(), QStringLiteral("abc"));
    EXPECT_EQ(o.rig.notifications, before + 1);
    EXPECT_FALSE(o.pageTimers.fire(OverlayPage::kPromptDebounce));
}

TEST(OverlayPage, ThePromptFieldTakesTheSessionsValueOnlyWhenNotFocused) {
    OverlayRig o;
    o.rig.vm->setCustomPrompt(QStringLiteral("STAR format"));
    drainEvents();
    EXPECT_EQ(o.page->promptEditor()->text(), QStringLiteral("STAR format"));
    EXPECT_TRUE(o.pageTimers.pending(OverlayPage::kPromptDebounce).empty())
        << "showing the session's value is not an edit to write back";
}

TEST(OverlayPage, DictationModeShowsOnlyTheDictationBoxAndAnInterviewShowsGetHint) {
    OverlayRig o;
    EXPECT_TRUE(o.page->promptArea()->isRevealed());
    EXPECT_FALSE(o.page->getAnswerArea()->isRevealed());
    EXPECT_FALSE(o.page->transcriptCard()->isHidden());
    EXPECT_TRUE(o.page->dictationBox()->isHidden());
    EXPECT_EQ(o.page->primaryButton()->label(), QStringLiteral("Start interview"));

    await(o.rig.vm->setAppMode(AppMode::whisper));
    drainEvents();
    EXPECT_FALSE(o.page->promptArea()->isRevealed());
    EXPECT_FALSE(o.page->getAnswerArea()->isRevealed());
    EXPECT_TRUE(o.page->transcriptCard()->isHidden());
    EXPECT_TRUE(o.page->historyButton()->isHidden());
    EXPECT_FALSE(o.page->dictationBox()->isHidden());
    EXPECT_EQ(o.page->dictationLabel()->text(), QStringLiteral("Dictation"));
    EXPECT_EQ(o.page->dictationBox()->shownText(), QStringLiteral("…"));
    EXPECT_EQ(o.page->primaryButton()->label(), QStringLiteral("Start dictation"));

    await(o.rig.vm->setAppMode(AppMode::interview));
    o.rig.startInterview();
    drainEvents();
    EXPECT_TRUE(o.rig.vm->isInterviewActive());
    EXPECT_FALSE(o.page->promptArea()->isRevealed());
    EXPECT_TRUE(o.page->getAnswerArea()->isRevealed());
    EXPECT_TRUE(o.page->getAnswerButton()->isEnabled());
    EXPECT_EQ(o.page->getAnswerButton()->label(), QStringLiteral("Get hint"));
    EXPECT_EQ(o.page->getAnswerButton()->trailingPill(), QStringLiteral("Ctrl+E"));
    EXPECT_EQ(o.page->primaryButton()->label(), QStringLiteral("Stop"));
    EXPECT_EQ(o.page->primaryButton()->iconName(), QStringLiteral("stop"));
    EXPECT_TRUE(o.page->header()->statusDot()->isActive());
}

TEST(OverlayPage, GetHintOpensTheAnswerWindowThenAsksAndWaitsWithoutPresses) {
    OverlayRig o;
    o.rig.startInterview();
    o.rig.vm->onTranscript(QStringLiteral("What is a monad?"));
    drainEvents();
    click(o.page->getAnswerButton());
    runUntil([&] { return o.rig.frames("get_answer").size() == 1; });
    EXPECT_TRUE(o.rig.vm->isAnswerLoading());
    EXPECT_EQ(o.windowsOfKind(WindowKind::answer).size(), 1u);
    EXPECT_EQ(o.rig.frames("get_answer").size(), 1u);
    drainEvents();
    EXPECT_TRUE(o.page->getAnswerButton()->isLoading());
    EXPECT_FALSE(o.page->getAnswerButton()->isEnabled());
    EXPECT_EQ(o.page->getAnswerButton()->label(), QStringLiteral("…"));
    click(o.page->getAnswerButton());
    EXPECT_EQ(o.rig.frames("get_answer").size(), 1u) << "a loading button takes no press";
}

TEST(OverlayPage, SignedOutThePrimaryButtonOpensTheProfileWindowAndStartsNothing) {
    OverlayRig o(false);
    EXPECT_FALSE(o.page->signInNotice()->isHidden());
    EXPECT_EQ(o.page->signInNotice()->text(),
              QStringLiteral("Sign in to start interviews and get answers."));
    click(o.page->primaryButton());
    runUntil([&] { return !o.windowsOfKind(WindowKind::profile).empty(); });
    EXPECT_EQ(o.windowsOfKind(WindowKind::profile).size(), 1u);
    EXPECT_FALSE(o.rig.vm->isInterviewActive());
    EXPECT_TRUE(o.rig.peer.connections.empty());
}

TEST(OverlayPage, SignedInTheNoticeIsGoneAndThePrimaryButtonStartsTheInterview) {
    OverlayRig o;
    EXPECT_TRUE(o.page->signInNotice()->isHidden());
    click(o.page->primaryButton());
    runUntil([&] { return o.rig.vm->isInterviewActive(); });
    EXPECT_TRUE(o.rig.vm->isInterviewActive());
    EXPECT_TRUE(o.windowsOfKind(WindowKind::profile).empty());
}

TEST(OverlayPage, ARefusedSignInEndsTheInterviewSaysSoAndOpensTheProfileWindow) {
    OverlayRig o;
    RefusingServer refusing(RefusingServer::Mode::refuse, "401 Unauthorized");
    o.rig.env.set("TARVEX_WS_URL", refusing.url());
    o.rig.vm->setSystemAudioEnabled(false);
    click(o.page->primaryButton());
    ASSERT_TRUE(runUntil([&] { return !o.windowsOfKind(WindowKind::profile).empty(); }));
    ASSERT_TRUE(runUntil([&] { return !o.rig.vm->isInterviewActive(); }));
    drainEvents();
    EXPECT_EQ(o.windowsOfKind(WindowKind::profile).size(), 1u);
    EXPECT_EQ(o.page->statusLine()->text(), interview_texts::kError);
    EXPECT_FALSE(o.page->errorNotice()->isHidden());
    EXPECT_EQ(o.page->errorNotice()->text(), interview_texts::kSignInExpired);
    EXPECT_FALSE(o.page->signInNotice()->isHidden()) << "signed out now";
    EXPECT_FALSE(o.rig.reconnectTimer->isActive());
    EXPECT_EQ(refusing.attempts, 1);
}

TEST(OverlayPage, ButtonsOpenTheirSubwindows) {
    const struct {
        const char* name;
        std::function<QAbstractButton*(OverlayPage&)> button;
        WindowKind kind;
    } cases[] = {
        {"settings", [](OverlayPage& p) { return p.header()->settingsButton(); },
         WindowKind::settings},
        {"sources", [](OverlayPage& p) { return p.promptEditor()->sourcesButton(); },
         WindowKind::promptSources},
        {"history", [](OverlayPage& p) { return p.historyButton(); }, WindowKind::history},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OverlayRig o;
        click(c.button(*o.page));
        runUntil([&] { return !o.windowsOfKind(c.kind).empty(); });
        EXPECT_EQ(o.windowsOfKind(c.kind).size(), 1u);
    }
}

TEST(OverlayPage, ThePromptToggleCollapsesAndOpensTheField) {
    OverlayRig o;
    ui::PromptEditor* editor = o.page->promptEditor();
    EXPECT_TRUE(editor->isOpen());
    EXPECT_EQ(editor->toggleButton()->label(), QStringLiteral("Collapse"));
    EXPECT_TRUE(editor->toggleButton()->isSelected());
    click(editor->toggleButton());
    EXPECT_FALSE(editor->isOpen());
    EXPECT_TRUE(editor->field()->isHidden());
    EXPECT_EQ(editor->toggleButton()->label(), QStringLiteral("Open"));
    o.rig.vm->setStatusMessage(QStringLiteral("a rebuild"));
    drainEvents();
    EXPECT_FALSE(editor->isOpen()) << "the open flag is the overlay's own, rebuilds keep it";
}

TEST(OverlayPage, TheFollowUpPillIsLiveOnlyWithTextAndEnterSubmitsAnyway) {
    OverlayRig o;
    o.rig.startInterview();
    ui::AdditionalQuestionInput* input = o.page->transcriptCard()->followUp();
    EXPECT_FALSE(input->isPillActive());
    input->field()->setFocus();
    QTest::keyClicks(input->field(), QStringLiteral("   "));
    EXPECT_FALSE(input->isPillActive()) << "blanks do not count";
    QTest::keyClicks(input->field(), QStringLiteral("and Rust?"));
    EXPECT_TRUE(input->isPillActive());
    QTest::keyClick(input->field(), Qt::Key_Return);
    runUntil([&] { return !o.windowsOfKind(WindowKind::answer).empty(); });
    EXPECT_EQ(o.windowsOfKind(WindowKind::answer).size(), 1u)
        << "a follow-up opens the answer window first";
}

TEST(OverlayPage, TheCaptureShowsItsPreviewAndItsRemovePillDetachesIt) {
    OverlayRig o;
    o.rig.startInterview();
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    await(o.rig.vm->handleInterviewSmartCaptureHotkeyCtrlE(png));
    drainEvents();
    ui::TranscriptCard* card = o.page->transcriptCard();
    ASSERT_FALSE(card->preview()->isHidden());
    EXPECT_EQ(card->preview()->png(), png);
    click(card->preview()->removeButton());
    EXPECT_FALSE(o.rig.vm->cmdEScreenshotAttached());
}

using CloseTrigger = std::function<void(OverlayRig&)>;

class OverlayCloses : public ::testing::TestWithParam<std::pair<const char*, CloseTrigger>> {};

TEST_P(OverlayCloses, StopsEverythingClosesTheSubwindowsAndHides) {
    OverlayRig o;
    o.rig.startInterview();
    click(o.page->header()->settingsButton());
    runUntil([&] { return !o.windowsOfKind(WindowKind::settings).empty(); });
    const WindowId settings = o.windowsOfKind(WindowKind::settings).at(0);
    o.rig.vm->setAdditionalQuestionText(QStringLiteral("pending"));
    o.journal.entries.clear();
    // The keys reach the overlay while it is the active window, as they do for the user.
    o.page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(o.page.get()));

    GetParam().second(o);
    runUntil([&] { return o.journal.entries.contains(QStringLiteral("wm.hide")); });

    EXPECT_FALSE(o.rig.vm->isInterviewActive());
    EXPECT_EQ(o.rig.vm->additionalQuestionText(), QString());
    EXPECT_TRUE(o.methods(settings).contains(QString::fromLatin1(calls::kWindowClose)));
    EXPECT_FALSE(o.mainWindow.visible);
    EXPECT_EQ(o.quits, 0) << "with a tray to come back from, closing only hides";
}

TEST_P(OverlayCloses, WithoutATrayQuitsInsteadOfHiding) {
    OverlayRig o;
    o.trayPresent = false;
    o.rig.startInterview();
    o.journal.entries.clear();
    o.page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(o.page.get()));

    GetParam().second(o);
    ASSERT_TRUE(runUntil([&] { return o.quits > 0; }));
    drainEvents(5);
    EXPECT_EQ(o.quits, 1);
    EXPECT_FALSE(o.journal.entries.contains(QStringLiteral("wm.hide")))
        << "a hidden window could not be brought back";
    EXPECT_TRUE(o.mainWindow.visible);
}

INSTANTIATE_TEST_SUITE_P(
    AllThreeWays, OverlayCloses,
    ::testing::Values(std::make_pair("closeButton", CloseTrigger([](OverlayRig& o) {
                                         QTest::mouseClick(o.page->header()->closeButton(),
                                                           Qt::LeftButton);
                                     })),
                      std::make_pair("escape", CloseTrigger([](OverlayRig& o) {
                                         o.page->promptEditor()->field()->setFocus();
                                         QTest::keySequence(o.page.get(),
                                                            QKeySequence(Qt::Key_Escape));
                                     })),
                      std::make_pair("ctrlW", CloseTrigger([](OverlayRig& o) {
                                         QTest::keySequence(o.page.get(),
                                                            QKeySequence(Qt::CTRL | Qt::Key_W));
                                     }))),
    [](const auto& param) { return std::string(param.param.first); });

TEST(OverlayPage, TheWindowFollowsTheContentHeight) {
    OverlayRig o;
    // Offscreen counts as composited: the window holds the card's shadow room too.
    const QMargins shadow = theme::GlassCard::kShadowMargins;
    const int frame = shadow.top() + shadow.bottom();
    runUntil([&] { return o.page->sizer().lastAppliedHeight() > 0; });
    EXPECT_EQ(o.mainWindow.minimumSize, QSize(340, 360));
    const int expected = std::clamp(o.page->contentHeight() + frame + 20, 360, 780);
    EXPECT_EQ(o.mainWindow.size(), QSize(380, expected));

    // A long dictation text grows nothing (its box has a fixed height); switching mode does.
    const QSize before = o.mainWindow.size();
    await(o.rig.vm->setAppMode(AppMode::whisper));
    runUntil([&] { return o.mainWindow.size() != before; }, std::chrono::milliseconds(2000));
    EXPECT_EQ(o.mainWindow.size().height(),
              std::clamp(o.page->contentHeight() + frame + 20, 360, 780));
}

TEST(OverlayPage, TextsFollowTheLanguage) {
    OverlayRig o;
    EXPECT_EQ(o.page->primaryButton()->label(), QStringLiteral("Start interview"));
    await(o.localization.setLanguage(AppLanguage::ru));
    drainEvents();
    EXPECT_NE(o.page->primaryButton()->label(), QStringLiteral("Start interview"));
    EXPECT_EQ(o.page->primaryButton()->label(),
              o.localization.t(QStringLiteral("overlay.primary.startInterview")));
    EXPECT_EQ(o.page->header()->title(), o.localization.t(QStringLiteral("app.title")));
}

TEST(OverlayPage, TabReachesTheHeadersIconButtons) {
    OverlayRig o;
    o.page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(o.page.get()));
    o.page->setFocus(Qt::OtherFocusReason);
    const QList<QWidget*> stops = tabStops();
    EXPECT_TRUE(stops.contains(o.page->header()->settingsButton()));
    EXPECT_TRUE(stops.contains(o.page->header()->closeButton()));
}
