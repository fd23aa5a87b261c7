#include "server/http/assistant_server.h"
#include "app/platform/secrets/in_memory_secret_store.h"
#include "app/server_link/auth_token_store.h"
#include "app/server_link/tarvex_ws_client.h"
#include "server/answers/answer_backend.h"
#include "server/auth/token_signer.h"
#include "server/speech/speech_recognizer.h"
#include "tests/server/ws_peer.h"
#include "tests/support/await.h"
#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QWebSocket>

#include <atomic>
#include <cmath>

using namespace tarvex;
using namespace tarvex::server;
using tarvex::test::runUntil;

namespace {

const QByteArray kKey(32, 'k');

// Reports how much audio it was given, so tests can follow segments without a real recogniser.
class CountingRecognizer final : public SpeechRecognizer {
public:
    QString recognize(const QByteArray& pcm, const QString& model) override {
        ++calls;
        return QStringLiteral("heard %1 bytes%2")
            .arg(pcm.size())
            .arg(model.isEmpty() ? "" : " with " + model);
    }
    std::atomic<int> calls{0};
};

class FailingAnswers final : public AnswerBackend {
public:
    HintAnswer answer(const AnswerRequestData&) override {
        throw std::runtime_error("upstream answer service timed out");
    }
};

using Peer = tarvex::test::WsPeer;

QByteArray tone(int bytes) {
    QByteArray pcm(bytes, Qt::Uninitialized);
    auto* s = reinterpret_cast<qint16*>(pcm.data());
    for (int i = 0; i < bytes / 2; ++i)
        s[i] = qint16(3000 * std::sin(2 * M_PI * 440 * i / 16000.0));
    return pcm;
}

QString audioFrame(const QByteArray& pcm, const char* mode = "interview") {
    return TarvexWsClient::audioChunkFrame(QString::fromLatin1(pcm.toBase64()), "auto", mode, "",
                                           "", "");
}

struct ServerFixture : ::testing::Test {
    ServerFixture() {
        services.recognizer = recognizer;
        services.answers = std::make_shared<HintAnswerBackend>();
        start();
    }
    void start() {
        server = std::make_unique<AssistantServer>(
            [this](const QString& t) { return signer.verify(t); }, services);
        port = server->listen(QHostAddress::LocalHost, 0);
        ASSERT_NE(port, 0);
    }
    QByteArray bearer() const { return "Bearer " + signer.issue("ana").toLatin1(); }

    TokenSigner signer{kKey};
    std::shared_ptr<CountingRecognizer> recognizer = std::make_shared<CountingRecognizer>();
    SessionServices services;
    std::unique_ptr<AssistantServer> server;
    quint16 port = 0;
};

}  // namespace

struct RefusalCase {
    const char* name;
    std::function<QByteArray()> header;
};

class WsRefusal : public ServerFixture, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(WsRefusal, NoAudioIsAcceptedWithoutAValidToken) {
    Peer peer;
    EXPECT_FALSE(peer.open(port, GetParam().header()));
    EXPECT_EQ(server->sessionCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Tokens, WsRefusal,
    ::testing::Values(RefusalCase{"missing", [] { return QByteArray(); }},
                      RefusalCase{"notBearer", [] { return QByteArray("Basic YW5hOnNlY3JldA=="); }},
                      RefusalCase{"malformed", [] { return QByteArray("Bearer not.a.jwt"); }},
                      RefusalCase{
                          "foreignKey",
                          [] {
                              return "Bearer " +
                                     TokenSigner(QByteArray(32, 'x')).issue("ana").toLatin1();
                          }},
                      RefusalCase{"expired",
                                  [] {
                                      const TokenSigner old(kKey, std::chrono::seconds(60),
                                                            [] { return qint64(1000); });
                                      return "Bearer " + old.issue("ana").toLatin1();
                                  }}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ServerFixture, HttpEndpointsRefuseRequestsWithoutAToken) {
    QNetworkAccessManager http;
    QNetworkRequest request(
        QUrl(QStringLiteral("http://127.0.0.1:%1/v1/job/extract_text").arg(port)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply* reply = http.post(request, R"({"url":"https://example.org"})");
    ASSERT_TRUE(runUntil([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 401);
    reply->deleteLater();

    QNetworkReply* health =
        http.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/healthz").arg(port))));
    ASSERT_TRUE(runUntil([&] { return health->isFinished(); }));
    EXPECT_EQ(health->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    health->deleteLater();
}

TEST_F(ServerFixture, EveryGetAnswerIsAnsweredOnceWithItsRequestId) {
    Peer peer;
    ASSERT_TRUE(peer.open(port, bearer()));
    peer.socket.sendTextMessage(
        R"({"type":"get_answer","language":"en","request_id":"r-1","context":[{"speaker":"interviewer","text":"Tell me about a project you led"}]})");
    peer.socket.sendTextMessage(R"({"type":"get_answer","language":"","request_id":42})");
    ASSERT_TRUE(runUntil([&] { return peer.frames.size() == 2; }));
    tarvex::test::drainEvents(20);
    ASSERT_EQ(peer.frames.size(), 2) << "exactly one reply per request";
    std::set<std::string> ids;
    for (int i = 0; i < 2; ++i) {
        const auto f = peer.frame(i);
        EXPECT_EQ(f["type"], "answer");
        EXPECT_FALSE(f["question"].get<std::string>().empty());
        EXPECT_NE(f["response"].get<std::string>().find("Offline"), std::string::npos);
        ids.insert(f["request_id"].get<std::string>());
    }
    EXPECT_EQ(ids, (std::set<std::string>{"r-1", "42"}));
}

TEST_F(ServerFixture, AFailingAnswerBackendStillAnswersOnceWithAnError) {
    services.answers = std::make_shared<FailingAnswers>();
    start();
    Peer peer;
    ASSERT_TRUE(peer.open(port, bearer()));
    peer.socket.sendTextMessage(R"({"type":"get_answer","language":"en","request_id":"r-9"})");
    ASSERT_TRUE(runUntil([&] { return peer.frames.size() == 1; }));
    const auto f = peer.frame(0);
    EXPECT_EQ(f["type"], "error");
    EXPECT_EQ(f["request_id"], "r-9");
    EXPECT_EQ(f["error"], "upstream answer service timed out");
}

struct BadAudioCase {
    const char* name;
    QString frame;
};

class BadAudio : public ServerFixture, public ::testing::WithParamInterface<BadAudioCase> {};

TEST_P(BadAudio, IsAnsweredWithAnErrorAndTheSessionGoesOn) {
    Peer peer;
    ASSERT_TRUE(peer.open(port, bearer()));
    peer.socket.sendTextMessage(GetParam().frame);
    ASSERT_TRUE(runUntil([&] { return peer.frames.size() == 1; }));
    EXPECT_EQ(peer.frame(0)["type"], "error");
    peer.socket.sendTextMessage(R"({"type":"get_answer","language":"en","request_id":"after"})");
    ASSERT_TRUE(runUntil([&] { return peer.frames.size() == 2; }));
    EXPECT_EQ(peer.frame(1)["request_id"], "after");
    EXPECT_EQ(recognizer->calls, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, BadAudio,
    ::testing::Values(
        BadAudioCase{"notBase64", R"({"type":"audio_chunk","data":"@@@@","stt_mode":"interview"})"},
        BadAudioCase{"emptyData", R"({"type":"audio_chunk","data":"","stt_mode":"interview"})"},
        BadAudioCase{"oddLength", audioFrame(QByteArray(3, '\x01'))},
        BadAudioCase{"oversize", audioFrame(QByteArray(kMaxAudioChunkBytes + 2, '\x01'))}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ServerFixture, SpeechBecomesTranscriptsInOrderAndJunkFramesAreIgnored) {
    Peer peer;
    ASSERT_TRUE(peer.open(port, bearer()));
    peer.socket.sendTextMessage("not json");
    peer.socket.sendTextMessage(R"(["audio_chunk"])");
    peer.socket.sendTextMessage(R"({"type":"mystery"})");
    peer.socket.sendTextMessage(
        R"({"type":"stt_config","stt_mode":"dictation","stt_min_flush_bytes":16000,"stt_max_flush_bytes":32000,"stt_overlap_bytes":0,"stt_silence_threshold":85,"stt_silence_flush_chunks":2,"stt_flush_interval_ms":60000})");
    // Three 0.75 s chunks of tone: the 32,000-byte maximum cuts them into segments.
    for (int i = 0; i < 3; ++i) peer.socket.sendTextMessage(audioFrame(tone(24000), "dictation"));
    peer.socket.sendTextMessage(R"({"type":"flush_transcript","stt_mode":"dictation"})");
    ASSERT_TRUE(runUntil([&] { return peer.frames.size() == 3; }))
        << peer.frames.join("\n").toStdString();
    EXPECT_EQ(peer.frame(0)["text"], "heard 32000 bytes");
    EXPECT_EQ(peer.frame(1)["text"], "heard 32000 bytes");
    EXPECT_EQ(peer.frame(2)["text"], "heard 8000 bytes") << "the flush sends what is left";
    for (int i = 0; i < 3; ++i) EXPECT_EQ(peer.frame(i)["type"], "transcript");
}

TEST_F(ServerFixture, TheRealClientConnectsWithAnIssuedTokenAndGetsAnswers) {
    tarvex::test::FakeEnvironment env;
    env.set("TARVEX_WS_URL", QStringLiteral("ws://127.0.0.1:%1/ws").arg(port));
    auto secrets = std::make_shared<InMemorySecretStore>();
    AuthTokenStore tokens(secrets);
    tarvex::test::await(tokens.init());
    tarvex::test::await(tokens.saveToken(signer.issue("ana")));
    TarvexWsClient client(tokens, AppConfig(env.lookup()));
    QStringList answers;
    client.onAnswer = [&](const QString& q, const QString&, const std::optional<QString>& id,
                          const QString&) { answers << q + "|" + id.value_or("-"); };
    tarvex::test::await(client.connect());
    ASSERT_TRUE(runUntil([&] { return server->sessionCount() == 1; }));
    AnswerRequest request;
    request.language = "en";
    request.requestId = "e2e";
    request.context = {{"interviewer", "Why do you want this job?"}};
    client.requestAnswer(request);
    ASSERT_TRUE(runUntil([&] { return answers.size() == 1; }));
    EXPECT_EQ(answers[0], "Why do you want this job?|e2e");
    tarvex::test::await(client.disconnect());
    EXPECT_TRUE(runUntil([&] { return server->sessionCount() == 0; }));
}

TEST(BearerToken, ReadsOnlyBearerCredentials) {
    EXPECT_EQ(bearerToken("Bearer a.b.c"), QString("a.b.c"));
    EXPECT_EQ(bearerToken("bearer   a.b.c  "), QString("a.b.c"));
    EXPECT_EQ(bearerToken("Bearer "), std::nullopt);
    EXPECT_EQ(bearerToken("Basic a.b.c"), std::nullopt);
    EXPECT_EQ(bearerToken(""), std::nullopt);
}

// The HTTP layer buffers a whole body before the request can be refused; a connection that keeps
// sending past the limit is cut instead of filling the server's memory.
TEST_F(ServerFixture, AnOversizedRequestIsCutOffWhileItIsStillBeingSent) {
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(runUntil([&] { return client.state() == QAbstractSocket::ConnectedState; }));
    const qint64 declared = 64LL * 1024 * 1024;
    client.write(
        "POST /v1/resume/extract_pdf_text HTTP/1.1\r\nHost: 127.0.0.1\r\n"
        "Content-Type: application/pdf\r\nContent-Length: " +
        QByteArray::number(declared) + "\r\n\r\n");
    const QByteArray block(1024 * 1024, 'x');
    qint64 queued = 0;
    bool cut = false;
    QObject::connect(&client, &QTcpSocket::disconnected, [&] { cut = true; });
    // Feed the body as fast as the server takes it, never more than 4 MiB ahead.
    runUntil(
        [&] {
            while (!cut && queued < declared && client.bytesToWrite() < 4 * block.size()) {
                client.write(block);
                queued += block.size();
            }
            return cut || (queued >= declared && client.bytesToWrite() == 0);
        },
        std::chrono::seconds(60));
    EXPECT_TRUE(cut) << "the server took all " << queued << " bytes";
    EXPECT_LT(queued, declared);

    // Requests within the limit are still served on fresh connections.
    QNetworkAccessManager http;
    QNetworkReply* reply =
        http.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/healthz").arg(port))));
    ASSERT_TRUE(runUntil([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    delete reply;
}

// A realtime connection streams for hours; only the HTTP request before its upgrade is capped.
TEST_F(ServerFixture, AWebSocketMayStreamFarMoreThanTheRequestLimit) {
    services.recognizer = nullptr;  // nothing is sent back while the audio flows
    start();
    Peer peer;
    ASSERT_TRUE(peer.open(port, bearer()));
    const QString frame = audioFrame(QByteArray(kMaxAudioChunkBytes, '\0'));
    qint64 sent = 0;
    while (sent <= 2 * AssistantServer::kMaxUnansweredBytes) {
        peer.socket.sendTextMessage(frame);
        sent += frame.size();
        ASSERT_TRUE(runUntil([&] { return peer.socket.bytesToWrite() < 4 * frame.size(); }));
    }
    peer.socket.sendTextMessage(R"({"type":"get_answer","language":"en","request_id":"after"})");
    ASSERT_TRUE(runUntil([&] { return !peer.frames.isEmpty() || peer.refused; }));
    ASSERT_FALSE(peer.refused);
    EXPECT_EQ(peer.frame(0)["request_id"], "after");
}
