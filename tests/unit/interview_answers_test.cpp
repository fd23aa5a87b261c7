#include "app/session/interview_texts.h"
#include "tests/support/interview_session_rig.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace tarvex;
using namespace tarvex::test;
namespace texts = tarvex::interview_texts;

namespace {

struct AnswerRig : InterviewSessionRig {
    AnswerRig() {
        startInterview();
        EXPECT_TRUE(vm->isInterviewActive());
    }
    std::vector<nlohmann::json> requests() const { return frames("get_answer"); }
    nlohmann::json lastRequest() const {
        auto r = requests();
        return r.empty() ? nlohmann::json() : r.back();
    }
};

}  // namespace

TEST(InterviewState, StartsIdleWithTheDocumentedDefaults) {
    InterviewSessionRig rig;
    const InterviewViewModel& vm = *rig.vm;
    EXPECT_EQ(vm.statusMessage(), texts::kReady);
    EXPECT_EQ(vm.appMode(), AppMode::interview);
    EXPECT_EQ(vm.selectedLanguage(), "auto");
    EXPECT_EQ(vm.selectedModel(), "gpt-5-nano");
    EXPECT_EQ(vm.selectedSTTModel(), "gpt-4o-transcribe");
    EXPECT_TRUE(vm.systemAudioEnabled());
    EXPECT_FALSE(vm.errorMessage());
    EXPECT_EQ(vm.interviewVoiceSettings(), VoiceSettingsSnapshot::defaults("interview"));
    EXPECT_EQ(vm.dictationVoiceSettings(), VoiceSettingsSnapshot::defaults("dictation"));
    EXPECT_EQ(appModeName(AppMode::whisper), "whisper");
}

TEST(InterviewState, TranscriptPhrasesSpeakersLimitsAndNotifications) {
    InterviewSessionRig rig;
    rig.vm->onTranscript(QStringLiteral("  "));
    EXPECT_TRUE(rig.vm->transcriptHistory().empty());
    EXPECT_EQ(rig.notifications, 0);

    struct Case {
        const char* text;
        const char* speaker;
    };
    for (const Case& c :
         {Case{"What is RAII?", "interviewer"}, Case{"It ties lifetimes.", "candidate"},
          Case{"Really? Tell me more", "interviewer"}, Case{"¿", "candidate"}}) {
        rig.vm->onTranscript(QString::fromUtf8(c.text));
        EXPECT_EQ(rig.vm->transcriptHistory().back().speaker, c.speaker) << c.text;
    }
    EXPECT_EQ(rig.notifications, 4);
    EXPECT_EQ(rig.vm->currentQuestion(), QStringLiteral("¿"));
    EXPECT_EQ(rig.vm->statusMessage(), texts::kReady);
    EXPECT_EQ(rig.vm->transcriptHistory().back().formattedTime(),
              rig.vm->transcriptHistory().back().time.toString("HH:mm:ss"));

    for (int i = 0; i < 201; ++i) rig.vm->onTranscript(QStringLiteral(" phrase %1").arg(i));
    ASSERT_EQ(rig.vm->transcriptHistory().size(), 200u);
    EXPECT_EQ(rig.vm->transcriptHistory().front().text, " phrase 1");
    const QStringList lines = rig.vm->transcriptText().split('\n');
    ASSERT_EQ(lines.size(), 80);
    EXPECT_EQ(lines.front(), " phrase 121");
    EXPECT_EQ(lines.back(), " phrase 200");
}

TEST(InterviewState, FormattedTimeUsesTwoDigitsOnThe24HourClock) {
    TranscriptItem item{"x", "candidate", QDateTime(QDate(2026, 1, 2), QTime(7, 5, 9))};
    EXPECT_EQ(item.formattedTime(), "07:05:09");
    item.time = QDateTime(QDate(2026, 1, 2), QTime(23, 59, 0));
    EXPECT_EQ(item.formattedTime(), "23:59:00");
}

TEST(InterviewState, TheTranscriptHistoryIsASnapshotThatLaterChangesLeaveAlone) {
    InterviewSessionRig rig;
    rig.vm->onTranscript(QStringLiteral("What is RAII?"));
    const auto& held = rig.vm->transcriptHistory();
    ASSERT_EQ(held.size(), 1u);
    // Enough phrases to trim the live list, then a stop that empties it.
    for (int i = 0; i < InterviewViewModel::kMaxTranscriptItems; ++i)
        rig.vm->onTranscript(QStringLiteral("phrase %1").arg(i));
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held.front().text, "What is RAII?");
    await(rig.vm->stopAll());
    EXPECT_TRUE(rig.vm->transcriptHistory().empty());
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held.front().text, "What is RAII?");
}

TEST(InterviewState, AfterADictationStopsPhrasesGoToTheTranscriptAgain) {
    InterviewSessionRig rig;
    await(rig.vm->setAppMode(AppMode::whisper));
    rig.vm->onTranscript(QStringLiteral("late phrase"));
    EXPECT_EQ(rig.vm->transcriptHistory().size(), 1u);
    EXPECT_TRUE(rig.vm->lastDictationText().isEmpty());
}

TEST(InterviewAnswers, ContextIsTheLastTwentyItemsThenTheFollowUp) {
    AnswerRig rig;
    for (int i = 1; i <= 30; ++i) rig.vm->onTranscript(QStringLiteral("item %1").arg(i));
    rig.vm->setAdditionalQuestionText(QStringLiteral("  and the budget?  "));
    rig.vm->requestAnswerFromGetAnswerButton();
    ASSERT_TRUE(rig.waitForFrames("get_answer", 1));
    const auto request = rig.lastRequest();
    const auto& context = request["context"];
    ASSERT_EQ(context.size(), 21u);
    EXPECT_EQ(context[0]["text"], "item 11");
    EXPECT_EQ(context[19]["text"], "item 30");
    EXPECT_EQ(context[20]["speaker"], "candidate");
    EXPECT_EQ(context[20]["text"], "and the budget?");
    EXPECT_EQ(request["language"], "");
    EXPECT_EQ(request["model"], "gpt-5-nano");
    EXPECT_FALSE(request.contains("custom_prompt"));
    EXPECT_FALSE(request.contains("image_png_b64"));
    EXPECT_EQ(request["request_id"], "00000000-0000-4000-8000-000000000001");
    EXPECT_TRUE(rig.vm->isAnswerLoading());
    EXPECT_EQ(rig.vm->statusMessage(), texts::kPreparingAnswer);
    EXPECT_EQ(rig.vm->additionalQuestionText(), "  and the budget?  ") << "cleared by the answer";

    rig.sendFromServer({{"type", "answer"},
                        {"question", "and the budget?"},
                        {"response", "Say a range."},
                        {"request_id", "00000000-0000-4000-8000-000000000001"}});
    ASSERT_TRUE(runUntil([&] { return !rig.vm->isAnswerLoading(); }));
    EXPECT_EQ(rig.vm->currentAnswer(), "Say a range.");
    EXPECT_EQ(rig.vm->statusMessage(), texts::kReady);
    EXPECT_TRUE(rig.vm->additionalQuestionText().isEmpty());
}

TEST(InterviewAnswers, RefusalsSetTheirStatusLineAndSendNothing) {
    {
        InterviewSessionRig idle;
        idle.vm->requestAnswerFromGetAnswerButton();
        EXPECT_EQ(idle.vm->statusMessage(), texts::kStartInterviewFirst);
    }
    {
        AnswerRig rig;
        rig.vm->requestAnswerFromGetAnswerButton();
        EXPECT_EQ(rig.vm->statusMessage(), texts::kWaitForQuestion);
        rig.peer.last()->socket->close();
        ASSERT_TRUE(runUntil([&] { return !rig.ws->isConnected(); }));
        rig.vm->onTranscript(QStringLiteral("Question?"));
        rig.vm->requestAnswerFromGetAnswerButton();
        EXPECT_EQ(rig.vm->statusMessage(), texts::kNoConnection);
        drainEvents();
        EXPECT_TRUE(rig.requests().empty());
    }
    {
        InterviewSessionRig dictation;
        await(dictation.vm->setAppMode(AppMode::whisper));
        const int before = dictation.notifications;
        dictation.vm->requestAnswerFromGetAnswerButton(true);
        EXPECT_EQ(dictation.notifications, before) << "ignored silently in dictation mode";
    }
}

TEST(InterviewAnswers, AFollowUpAloneIsEnough) {
    AnswerRig rig;
    rig.vm->setAdditionalQuestionText(QStringLiteral("How to answer about gaps?"));
    rig.vm->requestAnswerFromAdditionalQuestionSubmit();
    ASSERT_TRUE(rig.waitForFrames("get_answer", 1));
    const auto context = rig.lastRequest()["context"];
    ASSERT_EQ(context.size(), 1u);
    EXPECT_EQ(context[0]["speaker"], "candidate");
}

TEST(InterviewAnswers, AForcedFollowUpReplacesAWaitingRequestAndTheStaleAnswerIsIgnored) {
    AnswerRig rig;
    rig.vm->onTranscript(QStringLiteral("Why us?"));
    rig.vm->requestAnswerFromGetAnswerButton();
    rig.vm->requestAnswerFromGetAnswerButton();  // waiting: ignored
    ASSERT_TRUE(rig.waitForFrames("get_answer", 1));
    rig.vm->setSelectedModel(QStringLiteral("second-model"));
    rig.vm->setAdditionalQuestionText(QStringLiteral("shorter please"));
    rig.vm->requestAnswerFromAdditionalQuestionSubmit();
    ASSERT_TRUE(rig.waitForFrames("get_answer", 2));
    drainEvents();
    EXPECT_EQ(rig.requests().size(), 2u);
    const std::string first = rig.requests()[0]["request_id"];
    const std::string second = rig.requests()[1]["request_id"];

    rig.sendFromServer(
        {{"type", "answer"}, {"question", "q1"}, {"response", "old"}, {"request_id", first}});
    rig.sendFromServer({{"type", "error"}, {"error", "old failure"}, {"request_id", first}});
    rig.sendFromServer(
        {{"type", "answer"}, {"question", "q2"}, {"response", "new"}, {"request_id", second}});
    ASSERT_TRUE(runUntil([&] { return !rig.vm->isAnswerLoading(); }));
    EXPECT_EQ(rig.vm->currentAnswer(), "new");
    EXPECT_FALSE(rig.vm->errorMessage());
    EXPECT_EQ(rig.vm->lastAnswerModelUsed(), "second-model");
}

TEST(InterviewAnswers, AnswersWithoutAnIdAreAcceptedAndAnEmptyIdIsStale) {
    AnswerRig rig;
    rig.vm->onAnswer("q", "no id", std::nullopt);
    EXPECT_EQ(rig.vm->currentAnswer(), "no id");
    rig.vm->onTranscript(QStringLiteral("Question?"));
    rig.vm->setSelectedModel(QStringLiteral("m1"));
    rig.vm->requestAnswerFromGetAnswerButton();
    rig.vm->onAnswer("q", "empty id", QString());
    EXPECT_EQ(rig.vm->currentAnswer(), "");
    EXPECT_TRUE(rig.vm->isAnswerLoading());
    rig.vm->setSelectedModel(QStringLiteral("m2"));
    rig.vm->onAnswer("q", "anonymous", std::nullopt);
    EXPECT_EQ(rig.vm->currentAnswer(), "anonymous");
    EXPECT_EQ(rig.vm->lastAnswerModelUsed(), "m1") << "no id, no change";
    rig.vm->onError("server down", std::nullopt);
    EXPECT_EQ(rig.vm->errorMessage(), "server down");
    EXPECT_EQ(rig.vm->statusMessage(), texts::kError);
}

TEST(InterviewAnswers, LanguageIsNormalisedToTheTwentySixCodes) {
    InterviewSessionRig rig;
    struct Case {
        const char* selected;
        const char* sent;
    };
    for (const Case& c : {Case{"AUTO", ""}, Case{"De", "de"}, Case{"pt-BR", ""}, Case{" EN ", "en"},
                          Case{"xx", ""}, Case{"he", ""}, Case{"id", "id"}}) {
        rig.vm->setSelectedLanguage(QString::fromLatin1(c.selected));
        EXPECT_EQ(rig.vm->effectiveLanguage(), QString::fromLatin1(c.sent)) << c.selected;
    }
}

TEST(InterviewAnswers, ACaptureShowsItsSizeAndStaysAttachedUntilDetached) {
    AnswerRig rig;
    rig.vm->setCustomPrompt(QStringLiteral(" Use Python. "));
    const QByteArray png(3000, 'p');
    await(rig.vm->handleInterviewSmartCaptureHotkeyCtrlE(png));
    EXPECT_EQ(rig.vm->statusMessage(), texts::kPreparingAnswer);
    EXPECT_EQ(rig.vm->lastCmdEScreenshotKb(), 2);
    EXPECT_TRUE(rig.vm->cmdEScreenshotAttached());
    ASSERT_TRUE(rig.waitForFrames("get_answer", 1));
    auto request = rig.lastRequest();
    EXPECT_EQ(request["image_png_b64"], png.toBase64().toStdString());
    EXPECT_EQ(QString::fromStdString(request["custom_prompt"]),
              QStringLiteral("Use Python.\n\n") + texts::kScreenshotInstruction.trimmed());
    EXPECT_FALSE(request.contains("context"));

    rig.vm->onAnswer("q", "code", QString::fromStdString(request["request_id"]));
    rig.vm->onTranscript(QStringLiteral("Now make it faster?"));
    rig.vm->requestAnswerFromGetAnswerButton();
    ASSERT_TRUE(rig.waitForFrames("get_answer", 2));
    request = rig.lastRequest();
    EXPECT_EQ(request["image_png_b64"], png.toBase64().toStdString()) << "still attached";
    EXPECT_TRUE(
        QString::fromStdString(request["custom_prompt"]).endsWith("4) Не задавай вопросов."));

    rig.vm->onAnswer("q", "code", QString::fromStdString(request["request_id"]));
    const int seq = rig.vm->lastCmdEScreenshotSeq();
    rig.vm->detachCmdEScreenshotFromConversation();
    EXPECT_EQ(rig.vm->lastCmdEScreenshotSeq(), seq + 1);
    EXPECT_EQ(rig.vm->lastCmdEScreenshotKb(), 0);
    rig.vm->requestAnswerFromGetAnswerButton();
    ASSERT_TRUE(rig.waitForFrames("get_answer", 3));
    request = rig.lastRequest();
    EXPECT_FALSE(request.contains("image_png_b64"));
    EXPECT_EQ(request["custom_prompt"], "Use Python.");
}

TEST(InterviewAnswers, CaptureSizesAndRefusals) {
    {
        AnswerRig rig;
        await(rig.vm->handleInterviewSmartCaptureHotkeyCtrlE(QByteArray(500, 'p')));
        EXPECT_EQ(rig.vm->lastCmdEScreenshotKb(), 1);
        // While that answer is awaited, another capture is dropped.
        await(rig.vm->handleInterviewSmartCaptureHotkeyCtrlE(QByteArray(5000, 'q')));
        EXPECT_EQ(rig.vm->lastCmdEScreenshot(), QByteArray(500, 'p'));
    }
    InterviewSessionRig idle;
    await(idle.vm->handleInterviewSmartCaptureHotkeyCtrlE(QByteArray(10, 'p')));
    EXPECT_EQ(idle.vm->statusMessage(), texts::kCaptureStartInterviewFirst);
    await(idle.vm->setAppMode(AppMode::whisper));
    await(idle.vm->handleInterviewSmartCaptureHotkeyCtrlE(QByteArray(10, 'p')));
    EXPECT_EQ(idle.vm->statusMessage(), texts::kCaptureInterviewOnly);
    EXPECT_FALSE(idle.vm->lastCmdEScreenshot());
}

TEST(InterviewAnswers, TheCaptureStatusLineNamesItsSize) {
    AnswerRig rig;
    QStringList statuses;
    QObject::connect(rig.vm.get(), &InterviewViewModel::changed,
                     [&] { statuses << rig.vm->statusMessage(); });
    await(rig.vm->handleInterviewSmartCaptureHotkeyCtrlE(QByteArray(3000, 'p')));
    EXPECT_TRUE(statuses.contains(QStringLiteral("Ctrl+E: захват ~2KB, отправляю в GPT…")))
        << statuses.join(" | ").toStdString();
}

TEST(InterviewAnswers, ThePreviewIsWrittenToATemporaryPngAndOpened) {
    AnswerRig rig;
    await(rig.vm->openLastCmdEScreenshotInPreview());
    EXPECT_TRUE(rig.urlOpener.opened.isEmpty()) << "nothing to show yet";
    const QByteArray png("\x89PNG\r\n\x1a\n-bytes", 14);
    await(rig.vm->handleInterviewSmartCaptureHotkeyCtrlE(png));
    await(rig.vm->openLastCmdEScreenshotInPreview());
    ASSERT_EQ(rig.urlOpener.opened.size(), 1);
    const QUrl url = rig.urlOpener.opened[0];
    ASSERT_TRUE(url.isLocalFile()) << url.toString().toStdString();
    const QString path = url.toLocalFile();
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith("tarvex-CtrlE-"));
    EXPECT_TRUE(path.endsWith(".png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), png);
    file.remove();
}

namespace {

// A rig with one answer asked for, and its id.
struct StreamRig : AnswerRig {
    StreamRig() {
        vm->onTranscript(QStringLiteral("Why this team?"));
        vm->setSelectedModel(QStringLiteral("asked-model"));
        vm->requestAnswerFromGetAnswerButton();
        EXPECT_TRUE(waitForFrames("get_answer", 1));
        id = lastRequest().value("request_id", "");
    }
    void delta(const std::string& text, const std::optional<std::string>& requestId) {
        nlohmann::json frame{{"type", "answer_delta"}, {"text", text}};
        if (requestId) frame["request_id"] = *requestId;
        sendFromServer(frame);
    }
    std::string id;
};

}  // namespace

TEST(InterviewAnswers, StreamedTextGrowsEndsTheLoadingAndTheFinalAnswerReplacesIt) {
    StreamRig rig;
    ASSERT_TRUE(rig.vm->isAnswerLoading());
    rig.delta("I like", rig.id);
    ASSERT_TRUE(runUntil([&] { return rig.vm->currentAnswer() == "I like"; }));
    EXPECT_FALSE(rig.vm->isAnswerLoading()) << "the loading state ends at the first words";
    EXPECT_FALSE(rig.vm->isAnswerComplete());
    rig.delta("I like how", rig.id);
    ASSERT_TRUE(runUntil([&] { return rig.vm->currentAnswer() == "I like how"; }));

    rig.sendFromServer({{"type", "answer"},
                        {"question", "Why this team?"},
                        {"response", "I like how this team ships."},
                        {"request_id", rig.id},
                        {"answered_by", "served-model-2026"}});
    ASSERT_TRUE(runUntil([&] { return rig.vm->isAnswerComplete(); }));
    EXPECT_EQ(rig.vm->currentAnswer(), "I like how this team ships.");
    EXPECT_EQ(rig.vm->answeredBy(), "served-model-2026");
    EXPECT_EQ(rig.vm->lastAnswerModelUsed(), "asked-model");
    EXPECT_EQ(rig.vm->statusMessage(), texts::kReady);
}

TEST(InterviewAnswers, AnErrorAfterStreamedTextKeepsItShownAndEndsTheStream) {
    StreamRig rig;
    rig.delta("Half of", rig.id);
    ASSERT_TRUE(runUntil([&] { return rig.vm->currentAnswer() == "Half of"; }));
    rig.sendFromServer({{"type", "error"},
                        {"error", "the answer service broke off its answer"},
                        {"request_id", rig.id}});
    ASSERT_TRUE(runUntil([&] { return rig.vm->errorMessage().has_value(); }));
    EXPECT_EQ(rig.vm->currentAnswer(), "Half of");
    EXPECT_FALSE(rig.vm->isAnswerComplete()) << "a cut-off text is not an answer";
    EXPECT_EQ(rig.vm->statusMessage(), texts::kError);
    // Nothing of that request changes the text any more.
    rig.delta("Half of it, late", rig.id);
    rig.sendFromServer({{"type", "transcript"}, {"text", "marker"}});
    ASSERT_TRUE(runUntil([&] { return rig.vm->currentQuestion() == "marker"; }));
    EXPECT_EQ(rig.vm->currentAnswer(), "Half of");
}

TEST(InterviewAnswers, DeltasOfNoRequestInFlightAreIgnored) {
    struct Case {
        const char* name;
        bool answeredFirst;
        std::optional<std::string> id;  // nullopt: the request's own
    };
    for (const Case& c : {Case{"unknownId", false, std::string("someone-else")},
                          Case{"afterTheAnswer", true, std::nullopt}}) {
        SCOPED_TRACE(c.name);
        StreamRig rig;
        if (c.answeredFirst)
            rig.sendFromServer({{"type", "answer"},
                                {"question", "q"},
                                {"response", "final"},
                                {"request_id", rig.id}});
        rig.delta("stray text", c.id ? c.id : std::optional<std::string>(rig.id));
        rig.sendFromServer({{"type", "transcript"}, {"text", "marker"}});
        ASSERT_TRUE(runUntil([&] { return rig.vm->currentQuestion() == "marker"; }));
        EXPECT_EQ(rig.vm->currentAnswer(), c.answeredFirst ? "final" : "");
        EXPECT_EQ(rig.vm->isAnswerLoading(), !c.answeredFirst);
    }
    // With no request asked at all.
    AnswerRig idle;
    idle.vm->onAnswerDelta(QStringLiteral("stray"), std::nullopt);
    EXPECT_EQ(idle.vm->currentAnswer(), "");
}
