// The answer and history windows' screens against a probe main window.
#include "app/ui/widgets/capsule_icon_button.h"
#include "app/ui/widgets/shown_text.h"
#include "app/ui/widgets/subwindow_box.h"
#include "app/ui/widgets/tiny_action_button.h"
#include "app/ui/widgets/toggle_switch.h"
#include "app/ui/windows/answer_window.h"
#include "app/ui/windows/history_window.h"
#include "tests/ui/screens_rig.h"
#include "tests/ui/tab_stops.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

using namespace tarvex;
using namespace tarvex::test;
using namespace tarvex::ui;

namespace {

using Json = nlohmann::ordered_json;

QString longText(int lines) {
    QStringList out;
    for (int i = 0; i < lines; ++i)
        out << QStringLiteral("Line %1 of the conversation so far").arg(i);
    return out.join(u'\n');
}

Json answerState(const std::string& answer, const std::string& model = "") {
    return Json{
        {"currentAnswer", answer}, {"lastAnswerModelUsed", model}, {"isAnswerLoading", false}};
}

QDateTime at(const char* iso) {
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// Two kept conversations, the newer first, as the main window keeps them.
Conversation keptNewer() {
    return Conversation(
        8, at("2026-03-04T10:15:00+01:00"), at("2026-03-04T10:27:35+01:00"),
        {{"interviewer", at("2026-03-04T10:15:04+01:00"), "Tell me about a hard bug you fixed?"},
         {"candidate", at("2026-03-04T10:15:20+01:00"), "A race in our audio thread."}},
        {{"Tell me about a hard bug you fixed?", "Describe the race and the fix.",
          at("2026-03-04T10:15:09+01:00")}});
}
Conversation keptOlder() {
    return Conversation(3, at("2026-03-01T09:00:00+01:00"), at("2026-03-01T09:00:45+01:00"),
                        {{"candidate", at("2026-03-01T09:00:02+01:00"), "Hello"}}, {});
}

Json pastState(std::vector<Conversation> kept, bool keep = true, const std::string& aside = "") {
    Json list = Json::array();
    for (const Conversation& c : kept) list.push_back(c.summary().toJson());
    return Json{{"appMode", "interview"},
                {"transcriptText", "Why this company?"},
                {"keepConversations", keep},
                {"conversations", list},
                {"conversationsSetAside", aside}};
}

// Answers the open call with the conversation of the id asked for.
void answerOpensWith(ScreenRig& rig, std::vector<Conversation> kept) {
    rig.reply = [kept](const QString& method, const Value& argument) -> Value {
        if (method != QLatin1String(calls::kConversationsOpen)) return Value(calls::kOk);
        for (const Conversation& c : kept)
            if (argument.isInt64() && argument.toInt64() == c.id())
                return valueFromJson(c.toJson());
        return Value(calls::kNotFound);
    };
}

}  // namespace

TEST(AnswerBody, TextSizeMovesInStepsWithinElevenToTwenty) {
    struct Case {
        const char* button;
        int presses;
        double expected;
    };
    for (const Case c : {Case{"larger", 3, 17}, Case{"larger", 7, 20}, Case{"larger", 9, 20},
                         Case{"smaller", 3, 11}, Case{"smaller", 4, 11}, Case{"smaller", 10, 11}}) {
        ScreenRig rig;
        auto* body = rig.mount<AnswerBody>(WindowKind::answer, {560, 480});
        body->showState(answerState("An answer"));
        ASSERT_EQ(body->textSize(), 14);
        CapsuleIconButton* button = QLatin1String(c.button) == QLatin1String("larger")
                                        ? body->largerButton()
                                        : body->smallerButton();
        for (int i = 0; i < c.presses; ++i) QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(body->textSize(), c.expected) << c.button << " x" << c.presses;
        EXPECT_EQ(body->answerBox()->fontSize(), c.expected) << "the answer is drawn at that size";
        EXPECT_TRUE(button->isEnabled()) << "the buttons are never disabled";
        // The size is the window's own: a new answer keeps it.
        body->showState(answerState("Another answer"));
        EXPECT_EQ(body->textSize(), c.expected);
    }
}

TEST(AnswerBody, AWhitespaceAnswerShowsAnEllipsisAndPasteAndCopyDoNothing) {
    ScreenRig rig;
    auto* body = rig.mount<AnswerBody>(WindowKind::answer, {560, 480});
    body->showState(answerState(" \n\t "));
    EXPECT_EQ(body->answerBox()->text(), QStringLiteral("…"));
    EXPECT_TRUE(body->answerBox()->showsPlaceholder());
    QTest::mouseClick(body->pasteButton(), Qt::LeftButton);
    QTest::mouseClick(body->copyButton(), Qt::LeftButton);
    drainEvents();
    EXPECT_TRUE(rig.pasted.empty());
    EXPECT_TRUE(rig.clipboard.empty());
}

TEST(AnswerBody, ShowsTheAnswerUntrimmedButPastesAndCopiesItTrimmed) {
    ScreenRig rig;
    auto* body = rig.mount<AnswerBody>(WindowKind::answer, {560, 480});
    body->showState(answerState("  Use a hash map.\n"));
    EXPECT_EQ(body->answerBox()->view()->toPlainText(), QStringLiteral("  Use a hash map.\n"));
    QTest::mouseClick(body->pasteButton(), Qt::LeftButton);
    drainEvents();
    ASSERT_EQ(rig.pasted.size(), 1u);
    EXPECT_EQ(rig.pasted[0], QStringLiteral("Use a hash map."));
    EXPECT_TRUE(rig.clipboard.empty()) << "a paste that went through is not also copied";

    rig.pasteSucceeds = false;
    QTest::mouseClick(body->pasteButton(), Qt::LeftButton);
    drainEvents();
    ASSERT_EQ(rig.clipboard.size(), 1u) << "a failed paste falls back to the clipboard";
    EXPECT_EQ(rig.clipboard[0], QStringLiteral("Use a hash map."));

    QTest::mouseClick(body->copyButton(), Qt::LeftButton);
    ASSERT_EQ(rig.clipboard.size(), 2u);
    EXPECT_EQ(rig.clipboard[1], QStringLiteral("Use a hash map."));
}

TEST(AnswerBody, HeaderNamesTheModelOnlyWhenThereIsOne) {
    ScreenRig rig;
    auto* body = rig.mount<AnswerBody>(WindowKind::answer, {560, 480});
    body->showState(answerState("x", "gpt-5-nano"));
    EXPECT_EQ(body->headerText(), QStringLiteral("HINT • gpt-5-nano"));
    body->showState(answerState("x", "   "));
    EXPECT_EQ(body->headerText(), QStringLiteral("HINT"));
}

TEST(AnswerBody, HeaderNamesWhatAnsweredOverTheModelAskedFor) {
    struct Case {
        const char* locale;
        const char* answeredBy;
        const char* header;
    };
    for (const Case& c : {Case{"en-US", "gpt-5-nano-2026-01-15", "HINT • gpt-5-nano-2026-01-15"},
                          Case{"en-US", "offline-hint-engine", "HINT • offline hints"},
                          Case{"ru-RU", "offline-hint-engine", "ПОДСКАЗКА • офлайн-подсказки"},
                          Case{"en-US", "", "HINT • gpt-5-nano"}}) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.answeredBy);
        ScreenRig rig(true, QString::fromLatin1(c.locale));
        auto* body = rig.mount<AnswerBody>(WindowKind::answer, {560, 480});
        Json state = answerState("x", "gpt-5-nano");
        state["answeredBy"] = c.answeredBy;
        body->showState(state);
        EXPECT_EQ(body->headerText(), QString::fromUtf8(c.header));
    }
}

TEST(AnswerBody, SpeechSwitchShowsThePushedValueAndSendsItsCallsInOrder) {
    ScreenRig rig;
    auto* body = rig.mount<AnswerBody>(WindowKind::answer, {560, 480});
    body->showState(answerState("x"));
    EXPECT_FALSE(body->speechSwitch()->isOn()) << "no \"tts\" in the state: off";

    QTest::mouseClick(body->speechSwitch(), Qt::LeftButton);
    ASSERT_TRUE(rig.waitForCalls(2));
    EXPECT_EQ(rig.methods(), (QStringList{calls::kTtsSetEnabled, calls::kOpenTtsSettings}));
    EXPECT_EQ(rig.calls[0].argument, Value(true));
    EXPECT_FALSE(body->speechSwitch()->isOn()) << "the switch waits for the main window's state";

    Json on = answerState("x");
    on["tts"] = {{"enabled", true}};
    body->showState(on);
    EXPECT_TRUE(body->speechSwitch()->isOn());
    rig.calls.clear();
    QTest::mouseClick(body->speechSwitch(), Qt::LeftButton);
    ASSERT_TRUE(rig.waitForCalls(3));
    EXPECT_EQ(rig.methods(),
              (QStringList{calls::kTtsSetEnabled, calls::kTtsStop, calls::kCloseTtsSettings}));
    EXPECT_EQ(rig.calls[0].argument, Value(false));
}

TEST(AnswerBody, AFailingMainWindowDoesNotStopTheOtherSpeechCalls) {
    ScreenRig rig;
    rig.failCalls = true;
    auto* body = rig.mount<AnswerBody>(WindowKind::answer, {560, 480});
    body->showState(answerState("x"));
    QTest::mouseClick(body->speechSwitch(), Qt::LeftButton);
    ASSERT_TRUE(rig.waitForCalls(2));
    EXPECT_EQ(rig.methods(), (QStringList{calls::kTtsSetEnabled, calls::kOpenTtsSettings}));
}

TEST(AnswerBody, LoadingLineOnlyWhileAnAnswerIsComing) {
    ScreenRig rig;
    auto* body = rig.mount<AnswerBody>(WindowKind::answer, {560, 480});
    Json loading = answerState("");
    loading["isAnswerLoading"] = true;
    body->showState(loading);
    EXPECT_TRUE(body->loadingRow()->isVisible());
    loading["isAnswerLoading"] = "true";  // only the boolean counts
    body->showState(loading);
    EXPECT_FALSE(body->loadingRow()->isVisible());
}

TEST(HistoryBody, ScrollsToTheEndOnlyWhenTheTextChanges) {
    ScreenRig rig;
    auto* body = rig.mount<HistoryBody>(WindowKind::history, {640, 400});
    QScrollBar* bar = body->box()->view()->verticalScrollBar();
    body->showState(Json{{"appMode", "interview"}, {"transcriptText", longText(80).toStdString()}});
    ASSERT_TRUE(runUntil([&] {
        return !body->box()->isScrolling() && bar->maximum() > 0 && bar->value() == bar->maximum();
    }));

    // The reader scrolls up; the same text again leaves them there.
    bar->setValue(0);
    body->showState(Json{{"appMode", "interview"}, {"transcriptText", longText(80).toStdString()}});
    drainEvents(10);
    EXPECT_EQ(bar->value(), 0);

    // A longer transcript glides to its end.
    body->showState(Json{{"appMode", "interview"}, {"transcriptText", longText(90).toStdString()}});
    ASSERT_TRUE(
        runUntil([&] { return !body->box()->isScrolling() && bar->value() == bar->maximum(); }));
    EXPECT_GT(bar->value(), 0);
    EXPECT_TRUE(body->box()->view()->toPlainText().endsWith(
        QStringLiteral("Line 89 of the conversation so far")));
}

TEST(HistoryBody, DictationModeShowsTheLastDictationOrAnEllipsis) {
    ScreenRig rig;
    auto* body = rig.mount<HistoryBody>(WindowKind::history, {640, 400});
    body->showState(Json{
        {"appMode", "whisper"}, {"transcriptText", "interview text"}, {"lastDictationText", ""}});
    EXPECT_EQ(body->title(), QStringLiteral("Dictation"));
    EXPECT_EQ(body->box()->text(), QStringLiteral("…"));
    body->showState(Json{{"appMode", "whisper"}, {"lastDictationText", "dictated words"}});
    EXPECT_EQ(body->box()->text(), QStringLiteral("dictated words"));
    body->showState(Json{{"transcriptText", "interview text"}});
    EXPECT_EQ(body->title(), QStringLiteral("Full conversation")) << "no mode means interview";
    EXPECT_EQ(body->box()->text(), QStringLiteral("interview text"));
}

TEST(AnswerBody, AHugeAnswerIsCutOnScreenButCopiedWhole) {
    ScreenRig rig;
    auto* body = rig.mount<AnswerBody>(WindowKind::answer, {560, 480});
    const std::string answer(1 << 20, 'a');
    body->showState(answerState(answer));
    drainEvents();
    const QString shown = body->answerBox()->view()->toPlainText();
    EXPECT_EQ(shown.size(), kMaxShownAnswerChars + 1);
    EXPECT_TRUE(shown.endsWith(QStringLiteral("a…")));
    QTest::mouseClick(body->copyButton(), Qt::LeftButton);
    ASSERT_EQ(rig.clipboard.size(), 1u);
    EXPECT_EQ(rig.clipboard[0].size(), qsizetype(answer.size()));
}

TEST(HistoryBody, AHugePhraseIsCutOnScreenAndTheNewestLinesStay) {
    ScreenRig rig;
    auto* body = rig.mount<HistoryBody>(WindowKind::history, {640, 400});
    const std::string huge(1 << 20, 'h');
    body->showState(
        Json{{"appMode", "interview"}, {"transcriptText", "first\n" + huge + "\nlast words"}});
    drainEvents();
    EXPECT_EQ(body->box()->view()->toPlainText(),
              QStringLiteral("first\n") + QString(kMaxShownPhraseChars, QLatin1Char('h')) +
                  QStringLiteral("…\nlast words"));
    body->showState(Json{{"appMode", "whisper"}, {"lastDictationText", huge}});
    drainEvents();
    EXPECT_EQ(body->box()->view()->toPlainText().size(), kMaxShownPhraseChars + 1);
}

TEST(AnswerBody, TabReachesTheIconButtons) {
    ScreenRig rig;
    auto* body = rig.mount<AnswerBody>(WindowKind::answer, {560, 480});
    body->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(body->window()));
    body->window()->setFocus(Qt::OtherFocusReason);
    const QList<QWidget*> stops = tabStops();
    for (QWidget* button : std::initializer_list<QWidget*>{
             body->smallerButton(), body->largerButton(), body->pasteButton(), body->copyButton()})
        EXPECT_TRUE(stops.contains(button)) << button->toolTip().toStdString();
}

TEST(HistoryBody, ListsTheKeptConversationsBesideTheLiveTranscriptAndOpensOne) {
    ScreenRig rig;
    answerOpensWith(rig, {keptNewer(), keptOlder()});
    auto* body = rig.mount<HistoryBody>(WindowKind::history, {640, 620});
    body->showState(pastState({keptNewer(), keptOlder()}));
    EXPECT_EQ(body->box()->text(), QStringLiteral("Why this company?"));
    QListWidget* list = body->pastList();
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(),
              QStringLiteral("2026-03-04 10:15 · 12:35 · Tell me about a hard bug you fixed?"));
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("2026-03-01 09:00 · 0:45 · Hello"));
    EXPECT_FALSE(body->pastNotice()->isVisible());
    EXPECT_FALSE(body->copyButton()->isEnabled());
    EXPECT_FALSE(body->exportButton()->isEnabled());
    EXPECT_TRUE(body->openedBox()->showsPlaceholder());

    list->item(0)->setSelected(true);
    QTest::mouseClick(body->openButton(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return body->openedConversation().has_value(); }));
    ASSERT_EQ(rig.callsNamed(calls::kConversationsOpen).size(), 1u);
    EXPECT_EQ(rig.callsNamed(calls::kConversationsOpen)[0].argument, Value(std::int64_t(8)));
    const QString shown = body->openedBox()->view()->toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("10:15:20 Candidate: A race in our audio thread.")))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("A: Describe the race and the fix.")));

    // The same state again keeps the selection and the opened conversation.
    body->showState(pastState({keptNewer(), keptOlder()}));
    EXPECT_TRUE(list->item(0)->isSelected());
    ASSERT_TRUE(body->openedConversation());

    QTest::mouseClick(body->copyButton(), Qt::LeftButton);
    ASSERT_EQ(rig.clipboard.size(), 1u);
    EXPECT_EQ(rig.clipboard[0], keptNewer().toPlainText());
}

TEST(HistoryBody, ExportWritesTheMarkdownWhereTheSaveDialogSays) {
    ScreenRig rig;
    answerOpensWith(rig, {keptNewer()});
    auto* body = rig.mount<HistoryBody>(WindowKind::history, {640, 620});
    body->showState(pastState({keptNewer()}));
    body->pastList()->item(0)->setSelected(true);
    QTest::mouseClick(body->openButton(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return body->openedConversation().has_value(); }));

    // Cancelled: nothing written.
    QTest::mouseClick(body->exportButton(), Qt::LeftButton);
    ASSERT_EQ(rig.suggestedSaveNames.size(), 1u);
    EXPECT_EQ(rig.suggestedSaveNames[0], QStringLiteral("tarvex-conversation-20260304-1015.md"));

    const QString path = rig.dir.filePath(QStringLiteral("interview.md"));
    rig.savePath = path;
    QTest::mouseClick(body->exportButton(), Qt::LeftButton);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()).toStdString(),
              "# Interview of 2026-03-04 10:15\n"
              "\n"
              "Duration: 12:35\n"
              "\n"
              "## Transcript\n"
              "\n"
              "- 10:15:04 **Interviewer:** Tell me about a hard bug you fixed?\n"
              "- 10:15:20 **Candidate:** A race in our audio thread.\n"
              "\n"
              "## Answers\n"
              "\n"
              "### Tell me about a hard bug you fixed?\n"
              "\n"
              "Describe the race and the fix.\n");
    EXPECT_EQ(body->actionStatus()->text(), QStringLiteral("Saved to ") + path);

    // A folder that does not exist: the failure is said, not hidden.
    rig.savePath = rig.dir.filePath(QStringLiteral("missing/interview.md"));
    QTest::mouseClick(body->exportButton(), Qt::LeftButton);
    EXPECT_EQ(body->actionStatus()->text(), QStringLiteral("Could not write ") + *rig.savePath);
}

TEST(HistoryBody, DeleteSendsItsCallAndTheNextPushDropsTheRow) {
    ScreenRig rig;
    answerOpensWith(rig, {keptNewer(), keptOlder()});
    auto* body = rig.mount<HistoryBody>(WindowKind::history, {640, 620});
    body->showState(pastState({keptNewer(), keptOlder()}));
    body->pastList()->item(0)->setSelected(true);
    QTest::mouseClick(body->openButton(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return body->openedConversation().has_value(); }));

    QTest::mouseClick(body->deleteButton(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return !rig.callsNamed(calls::kConversationsDelete).empty(); }));
    EXPECT_EQ(rig.callsNamed(calls::kConversationsDelete)[0].argument, Value(std::int64_t(8)));
    ASSERT_TRUE(runUntil([&] { return !body->openedConversation().has_value(); }));
    EXPECT_TRUE(body->openedBox()->showsPlaceholder());

    body->showState(pastState({keptOlder()}));
    ASSERT_EQ(body->pastList()->count(), 1);
    EXPECT_TRUE(body->pastList()->item(0)->text().endsWith(QStringLiteral("Hello")));
}

TEST(HistoryBody, NoticesSayWhyTheListIsEmptyOrWasStartedAnew) {
    ScreenRig rig;
    auto* body = rig.mount<HistoryBody>(WindowKind::history, {640, 620});
    struct Case {
        Json state;
        QString notice;
    };
    const std::vector<Case> cases = {
        {pastState({}), QStringLiteral("No conversations kept yet")},
        {pastState({keptOlder()}, false),
         QStringLiteral("Conversations are not being kept (see Settings)")},
        {pastState({}, true, "/home/u/conversations.sqlite.corrupt-20260506-070809"),
         QStringLiteral("The saved conversations could not be read. A new list was started; the "
                        "old file was kept as /home/u/conversations.sqlite.corrupt-20260506-070809"
                        "\nNo conversations kept yet")},
    };
    for (const Case& c : cases) {
        body->showState(c.state);
        EXPECT_TRUE(body->pastNotice()->isVisible());
        EXPECT_EQ(body->pastNotice()->text(), c.notice);
    }
}

TEST(HistoryBody, TheCopiedAndExportedFormsAreInTheWindowsLanguage) {
    ScreenRig rig(true, QStringLiteral("ru-RU"));
    answerOpensWith(rig, {keptNewer()});
    auto* body = rig.mount<HistoryBody>(WindowKind::history, {640, 620});
    body->showState(pastState({keptNewer()}));
    body->pastList()->item(0)->setSelected(true);
    QTest::mouseClick(body->openButton(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return body->openedConversation().has_value(); }));
    QTest::mouseClick(body->copyButton(), Qt::LeftButton);
    ASSERT_EQ(rig.clipboard.size(), 1u);
    EXPECT_TRUE(rig.clipboard[0].startsWith(QStringLiteral("Интервью 2026-03-04 10:15 (12:35)\n")))
        << rig.clipboard[0].toStdString();
    EXPECT_TRUE(rig.clipboard[0].contains(QStringLiteral("10:15:20 Кандидат: A race")));
    EXPECT_TRUE(rig.clipboard[0].contains(QStringLiteral("Ответ: Describe the race and the fix.")));

    rig.savePath = rig.dir.filePath(QStringLiteral("interview.md"));
    QTest::mouseClick(body->exportButton(), Qt::LeftButton);
    QFile file(*rig.savePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString markdown = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(
        markdown.startsWith(QStringLiteral("# Интервью 2026-03-04 10:15\n\nДлительность: 12:35\n")))
        << markdown.toStdString();
    EXPECT_TRUE(markdown.contains(QStringLiteral("## Расшифровка")));
    EXPECT_TRUE(markdown.contains(QStringLiteral("**Интервьюер:**")));
}
