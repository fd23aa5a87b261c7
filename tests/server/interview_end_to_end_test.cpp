// The session core against the real server with the offline recogniser: speech from a scripted
// microphone becomes transcript items, an answer comes from the offline engine, and stopping
// flushes and disconnects. No UI involved.
#include "app/session/interview_texts.h"
#include "server/answers/answer_backend.h"
#include "server/auth/token_signer.h"
#include "server/http/assistant_server.h"
#include "server/speech/pocketsphinx_recognizer.h"
#include "tests/support/interview_session_rig.h"
#include "tests/support/speech_fixture.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QThreadPool>

using namespace tarvex;
using namespace tarvex::test;

TEST(InterviewEndToEnd, SpeechBecomesTranscriptAndAnAnswerAndStopFlushes) {
    if (!haveSpeechSynthesis()) GTEST_SKIP() << "needs espeak-ng and sox";
    QTemporaryDir dir;
    const QByteArray question = synthesizeSpeech(
        QStringLiteral("Tell me about a project where you improved the performance of a service."),
        dir.filePath(QStringLiteral("q")));

    server::TokenSigner signer(QByteArray(32, 'k'));
    QThreadPool recognition;
    recognition.setMaxThreadCount(2);
    QThreadPool answers;
    server::SessionServices services;
    services.recognizer = std::make_shared<server::PocketsphinxRecognizer>();
    services.answers = std::make_shared<server::HintAnswerBackend>();
    services.workers = &recognition;
    services.answerWorkers = &answers;
    server::AssistantServer server([&](const QString& t) { return signer.verify(t); }, services);
    const quint16 port = server.listen(QHostAddress::LocalHost, 0);
    ASSERT_NE(port, 0);

    InterviewSessionRig rig;
    rig.env.set("TARVEX_WS_URL", QStringLiteral("ws://127.0.0.1:%1/ws").arg(port));
    await(rig.tokens.saveToken(signer.issue("ana")));
    rig.vm->setSystemAudioEnabled(false);
    await(rig.vm->togglePrimaryAction());
    ASSERT_TRUE(rig.vm->isInterviewActive()) << rig.vm->errorMessage().value_or("").toStdString();
    ASSERT_TRUE(runUntil([&] { return server.sessionCount() == 1; }));

    // The microphone delivers its blocks; the service cuts 0.75 s chunks out of them.
    const QByteArray audio = question + QByteArray(4 * 24000, '\0');
    for (qsizetype at = 0; at < audio.size(); at += 4000)
        ASSERT_TRUE(rig.recorder->push(audio.mid(at, 4000)));
    ASSERT_TRUE(
        runUntil([&] { return !rig.vm->transcriptHistory().empty(); }, std::chrono::seconds(60)))
        << "no transcript item arrived";
    const QString heard = rig.vm->transcriptText().toLower();
    int found = 0;
    for (const char* word : {"project", "performance", "service", "tell", "about", "improved"})
        found += heard.contains(QLatin1String(word)) ? 1 : 0;
    EXPECT_GE(found, 1) << heard.toStdString();

    rig.vm->setAdditionalQuestionText(
        QStringLiteral("What should I say about the performance work?"));
    rig.vm->requestAnswerFromGetAnswerButton();
    EXPECT_EQ(rig.vm->statusMessage(), interview_texts::kPreparingAnswer);
    ASSERT_TRUE(runUntil([&] { return !rig.vm->isAnswerLoading(); }, std::chrono::seconds(30)));
    EXPECT_FALSE(rig.vm->errorMessage()) << rig.vm->errorMessage()->toStdString();
    EXPECT_TRUE(rig.vm->currentAnswer().contains(QStringLiteral("Offline hint")))
        << rig.vm->currentAnswer().toStdString();
    EXPECT_EQ(rig.vm->statusMessage(), interview_texts::kReady);

    await(rig.vm->stopAll());
    EXPECT_FALSE(rig.ws->isConnected());
    EXPECT_TRUE(runUntil([&] { return server.sessionCount() == 0; }));
    EXPECT_TRUE(rig.vm->transcriptHistory().empty());
    EXPECT_EQ(rig.vm->statusMessage(), interview_texts::kStopped);
}
