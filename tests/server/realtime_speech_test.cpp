// Speech sent the way the client sends it (0.75 s chunks over /ws) comes back
// as "transcript" frames from the offline recogniser.
#include "app/server_link/tarvex_ws_client.h"
#include "server/answers/answer_backend.h"
#include "server/auth/token_signer.h"
#include "server/http/assistant_server.h"
#include "server/speech/pocketsphinx_recognizer.h"
#include "tests/support/await.h"
#include "tests/support/speech_fixture.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QWebSocket>

#include <nlohmann/json.hpp>

using namespace tarvex::server;
using tarvex::test::runUntil;

TEST(RealtimeSpeech, ChunkedSpeechComesBackAsTranscripts) {
    if (!tarvex::test::haveSpeechSynthesis()) GTEST_SKIP() << "needs espeak-ng and sox";
    QTemporaryDir dir;
    const QByteArray speech = tarvex::test::synthesizeSpeech(
        "Tell me about a project where you improved the performance of a service.",
        dir.filePath("speech"));
    ASSERT_FALSE(speech.isEmpty());

    TokenSigner signer(QByteArray(32, 'k'));
    SessionServices services;
    services.recognizer = std::make_shared<PocketsphinxRecognizer>();
    services.answers = std::make_shared<HintAnswerBackend>();
    AssistantServer server([&](const QString& t) { return signer.verify(t); }, services);
    const quint16 port = server.listen(QHostAddress::LocalHost, 0);
    ASSERT_NE(port, 0);

    QWebSocket socket;
    QStringList transcripts;
    QObject::connect(&socket, &QWebSocket::textMessageReceived, [&](const QString& frame) {
        const auto j = nlohmann::json::parse(frame.toStdString(), nullptr, false);
        if (j.is_object() && j.value("type", "") == "transcript")
            transcripts << QString::fromStdString(j.value("text", ""));
    });
    QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(port)));
    request.setRawHeader("Authorization", "Bearer " + signer.issue("ana").toLatin1());
    socket.open(request);
    ASSERT_TRUE(runUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));

    // The client's defaults, as "stt_config" would carry them, then 0.75 s chunks and a flush.
    socket.sendTextMessage(
        R"({"type":"stt_config","stt_mode":"interview","stt_min_flush_bytes":32000,"stt_max_flush_bytes":160000,"stt_overlap_bytes":48000,"stt_silence_threshold":85,"stt_silence_flush_chunks":3,"stt_flush_interval_ms":3000})");
    constexpr int kChunk = 24000;
    const QByteArray audio = speech + QByteArray(3 * kChunk, '\0');  // trailing silence
    for (qsizetype at = 0; at < audio.size(); at += kChunk) {
        const QByteArray chunk = audio.mid(at, kChunk);
        socket.sendTextMessage(tarvex::TarvexWsClient::audioChunkFrame(
            QString::fromLatin1(chunk.toBase64()), "en", "interview", "", "", ""));
    }
    socket.sendTextMessage(R"({"type":"flush_transcript","stt_mode":"interview"})");

    ASSERT_TRUE(runUntil([&] { return !transcripts.isEmpty(); }, std::chrono::seconds(60)))
        << "no transcript came back";
    runUntil([] { return false; }, std::chrono::seconds(3));  // let the remaining segments arrive
    const QString all = transcripts.join(' ').toLower();
    // The offline recogniser hears synthetic speech poorly: some content words must survive.
    int found = 0;
    for (const char* word : {"project", "performance", "service", "tell", "about"})
        if (all.contains(QLatin1String(word))) ++found;
    EXPECT_GE(found, 1) << all.toStdString();
}
