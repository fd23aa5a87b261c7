// A whole interview from the overlay of the real program, in-process, on a real X server against
// a real tarvex-server and the private PulseAudio session: the test clicks with xdotool, plays
// espeak-ng speech into the null sink that stands for the call, and reads what the overlay shows.
// Only the global hotkeys and the tray are fakes.
#include "app/session/interview_view_model.h"
#include "app/ui/overlay/get_answer_button.h"
#include "app/ui/overlay/overlay_page.h"
#include "app/ui/overlay/transcript_card.h"
#include "app/ui/widgets/action_button.h"
#include "app/ui/widgets/capsule_icon_button.h"
#include "app/ui/widgets/notice.h"
#include "app/ui/widgets/reveal_box.h"
#include "app/ui/widgets/subwindow_box.h"
#include "app/ui/windows/answer_window.h"
#include "app/ui/windows/subwindow_root.h"
#include "app/ui/windows/subwindow_title_row.h"
#include "server/answers/scripted_streaming_answer_backend.h"
#include "tests/e2e/in_process_program.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QScreen>

using namespace tarvex;
using namespace tarvex::test;
using namespace tarvex::ui;
using namespace std::chrono_literals;

namespace {

QString artifacts() {
    QString dir = qEnvironmentVariable("TARVEX_ARTIFACTS");
    if (dir.isEmpty()) dir = QDir::tempPath() + QStringLiteral("/tarvex-e2e");
    dir += QStringLiteral("/overlay-interview");
    QDir().mkpath(dir);
    return dir;
}

void screenshot(const QString& name) {
    runTool(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                       artifacts() + u'/' + name + QStringLiteral(".png")});
}

// Speaks a sentence into the sink that stands for the other side of the call.
bool playSpeech(const QString& text) {
    const QString wav = QDir::tempPath() + QStringLiteral("/tarvex-overlay-e2e.wav");
    runTool(QStringLiteral("espeak-ng"),
            {QStringLiteral("-s"), QStringLiteral("140"), QStringLiteral("-w"), wav, text});
    QProcess play;
    play.start(QStringLiteral("paplay"),
               {QStringLiteral("--device=") + qEnvironmentVariable("TARVEX_PULSE_SYSTEM_SINK",
                                                                   QStringLiteral("tarvex_system")),
                wav});
    return runUntil([&] { return play.state() == QProcess::NotRunning; }, 60s) &&
           play.exitCode() == 0;
}

}  // namespace

TEST(OverlayInterviewX11, ClickStartSpeechAnswerWindowAndStop) {
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        GTEST_SKIP() << "no private PulseAudio session";
    TarvexServerProcess server;
    ASSERT_FALSE(server.address.isEmpty());
    InProcessProgramOptions options;
    options.apiUrl = server.url(QString());
    options.wsUrl = server.wsUrl();
    options.arguments << server.signInLink();
    InProcessProgram program(options);
    OverlayPage* page = program.overlay();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(runUntil([&] { return page->signInNotice()->isHidden(); }, 10s))
        << "signed in through the deep link";
    screenshot(QStringLiteral("1-idle"));

    InProcessProgram::click(page->primaryButton());
    ASSERT_TRUE(runUntil([&] { return page->getAnswerButton()->isEnabled(); }, 30s))
        << "the click starts the interview";
    EXPECT_EQ(page->primaryButton()->label(), QStringLiteral("Stop"));
    screenshot(QStringLiteral("2-listening"));

    // Speech until the recogniser has given at least one line (it needs a pause to cut a segment).
    bool heard = false;
    for (int round = 0; round < 4 && !heard; ++round) {
        ASSERT_TRUE(playSpeech(QStringLiteral(
            "Tell me about the last project you worked on. What was the hardest problem there?")));
        heard = runUntil([&] { return !page->transcriptCard()->entries().empty(); }, 15s);
    }
    ASSERT_TRUE(heard) << "speech in the call shows up as transcript lines";
    EXPECT_FALSE(page->transcriptCard()->entries().front().text.trimmed().isEmpty());
    EXPECT_FALSE(page->transcriptCard()->countText().isEmpty());
    screenshot(QStringLiteral("3-transcript"));

    InProcessProgram::click(page->getAnswerButton());
    ASSERT_TRUE(runUntil(
        [&] {
            SubwindowRoot* answer = program.root(WindowKind::answer);
            return answer && answer->window()->isVisible();
        },
        30s))
        << "get hint opens the answer window";
    SubwindowRoot* answer = program.root(WindowKind::answer);
    // No room to the right of the overlay at the right edge: beside it on its left, at its top,
    // leaving it uncovered.
    ASSERT_TRUE(runUntil([&] { return answer->window()->y() == page->window()->y(); }, 10s));
    EXPECT_EQ(answer->window()->x(), page->window()->x() - 560 - 12);
    EXPECT_FALSE(answer->window()->frameGeometry().intersects(page->window()->frameGeometry()));
    EXPECT_EQ(answer->titleRow()->title(), QStringLiteral("Hint")) << "in the chosen language";
    ASSERT_TRUE(runUntil([&] { return !answer->host().state().currentAnswer().isEmpty(); }, 60s))
        << "the offline engine's answer reaches the answer window";
    screenshot(QStringLiteral("4-answer"));

    // The user closes the answer window, then stops.
    InProcessProgram::click(answer->titleRow()->closeButton());
    ASSERT_TRUE(runUntil([&] { return !answer->window()->isVisible(); }, 10s));
    InProcessProgram::click(page->primaryButton());
    ASSERT_TRUE(runUntil([&] { return !page->getAnswerArea()->isRevealed(); }, 30s))
        << "a second click stops";
    EXPECT_EQ(page->primaryButton()->label(), QStringLiteral("Start interview"));
    screenshot(QStringLiteral("5-stopped"));
}

// A streamed answer against tarvex-server's scripted stream (its first word after 300 ms, then one
// every 150 ms): the answer window shows the words as they come, before the answer is complete,
// and the final text replaces them.
TEST(OverlayInterviewX11, AStreamedAnswerGrowsInTheAnswerWindowAndTheFinalTextReplacesIt) {
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        GTEST_SKIP() << "no private PulseAudio session";
    TarvexServerProcess server({QStringLiteral("--scripted-backends"),
                                QStringLiteral("--scripted-answer-stream"),
                                QStringLiteral("300,150")});
    ASSERT_FALSE(server.address.isEmpty());
    InProcessProgramOptions options;
    options.apiUrl = server.url(QString());
    options.wsUrl = server.wsUrl();
    options.arguments << server.signInLink();
    InProcessProgram program(options);
    OverlayPage* page = program.overlay();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(runUntil([&] { return page->signInNotice()->isHidden(); }, 10s));
    // A click the window takes before it is ready is lost: click again only while no interview
    // has started, so a slow start is never stopped by a second click.
    bool started = false;
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
        if (page->primaryButton()->label() == QStringLiteral("Start interview"))
            InProcessProgram::click(page->primaryButton());
        started = runUntil([&] { return page->getAnswerButton()->isEnabled(); }, 15s);
    }
    ASSERT_TRUE(started) << "the click starts the interview";
    bool heard = false;
    for (int round = 0; round < 4 && !heard; ++round) {
        ASSERT_TRUE(playSpeech(QStringLiteral("Why do you want to work with us?")));
        heard = runUntil([&] { return !page->transcriptCard()->entries().empty(); }, 15s);
    }
    ASSERT_TRUE(heard) << "the scripted recogniser hears the speech as a line";

    InProcessProgram::click(page->getAnswerButton());
    const QString whole = QString::fromLatin1(server::ScriptedStreamingAnswerBackend::kResponse);
    SubwindowRoot* answer = nullptr;
    AnswerBody* body = nullptr;
    QString partial;
    ASSERT_TRUE(runUntil(
        [&] {
            answer = program.root(WindowKind::answer);
            body = answer ? answer->findChild<AnswerBody*>() : nullptr;
            if (!body || !answer->window()->isVisible() || body->answerBox()->showsPlaceholder())
                return false;
            partial = body->answerBox()->text();
            return !partial.isEmpty() && partial != whole;
        },
        30s))
        << "the answer window shows words before the answer is complete";
    EXPECT_TRUE(whole.startsWith(partial)) << partial.toStdString();
    EXPECT_LE(partial.count(u' '), 3) << "the first words, not the whole answer at once";
    // A few words on, once the window has finished appearing, for a screenshot of it growing.
    ASSERT_TRUE(runUntil([&] { return body->answerBox()->text().count(u' ') >= 5; }, 10s));
    screenshot(QStringLiteral("6-streamed-partial"));
    const QString shown = body->answerBox()->text();
    EXPECT_NE(shown, whole) << "the screenshot was expected to show the answer still growing";
    EXPECT_TRUE(whole.startsWith(shown));
    EXPECT_FALSE(page->getAnswerButton()->isLoading()) << "the loading state ended at the words";
    EXPECT_FALSE(body->loadingRow()->isVisible());

    ASSERT_TRUE(runUntil([&] { return body->answerBox()->text() == whole; }, 30s))
        << "the final text replaces the streamed one";
    EXPECT_EQ(body->headerText(), QStringLiteral("HINT • scripted-stream"))
        << "the header names what answered";
    screenshot(QStringLiteral("7-streamed-final"));
    InProcessProgram::click(page->primaryButton());
    ASSERT_TRUE(runUntil([&] { return !page->getAnswerArea()->isRevealed(); }, 30s));
}
