// Answers streamed from an OpenAI-compatible service, as the realtime clients see them: partial
// "answer_delta" frames, then the one "answer" or "error" every "get_answer" gets.
#include "server/answers/openai_chat_answer_backend.h"
#include "server/auth/token_signer.h"
#include "server/http/assistant_server.h"
#include "server/realtime/ws_session.h"
#include "tests/server/ws_peer.h"
#include "tests/support/await.h"
#include "tests/support/streaming_chat_peer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThreadPool>

using namespace tarvex::server;
using tarvex::test::ChatStreamScript;
using tarvex::test::HttpRequestRecord;
using tarvex::test::runUntil;
using tarvex::test::StreamingChatPeer;
using tarvex::test::WsPeer;
using ::testing::HasSubstr;

namespace {

QStringList words(int count, const QString& stem = QStringLiteral("word")) {
    QStringList pieces;
    for (int i = 0; i < count; ++i) pieces << stem + QString::number(i) + u' ';
    return pieces;
}

QString question(const char* id, const char* line) {
    return QStringLiteral(R"({"type":"get_answer","language":"en","request_id":"%1",)"
                          R"("context":[{"speaker":"interviewer","text":"%2"}]})")
        .arg(QLatin1String(id), QLatin1String(line));
}

std::vector<nlohmann::json> framesFor(const WsPeer& peer, const std::string& id) {
    std::vector<nlohmann::json> out;
    for (qsizetype i = 0; i < peer.frames.size(); ++i) {
        nlohmann::json f = peer.frame(int(i));
        if (f.value("request_id", "") == id) out.push_back(std::move(f));
    }
    return out;
}

// A WebSocket text frame as a client must send it (masked; a zero key leaves the bytes as
// they are).
QByteArray maskedTextFrame(const QByteArray& payload) {
    QByteArray frame;
    frame += char(0x81);
    const qsizetype n = payload.size();
    if (n < 126) {
        frame += char(0x80 | n);
    } else {
        frame += char(0x80 | 126);
        frame += char((n >> 8) & 0xff);
        frame += char(n & 0xff);
    }
    frame += QByteArray(4, '\0');
    return frame + payload;
}

struct StreamedAnswers : ::testing::Test {
    explicit StreamedAnswers() { answerPool.setMaxThreadCount(4); }
    ~StreamedAnswers() override {
        server.reset();
        answerPool.waitForDone();
    }
    void start(StreamingChatPeer::Handler handler) {
        api = std::make_unique<StreamingChatPeer>(std::move(handler));
        OpenAiEndpointConfig config;
        config.baseUrl = QUrl(api->url());
        config.model = QStringLiteral("asked-model");
        config.timeout = std::chrono::milliseconds(10000);
        services.answers = std::make_shared<OpenAiChatAnswerBackend>(config);
        services.workers = &recognitionPool;
        services.answerWorkers = &answerPool;
        server = std::make_unique<AssistantServer>(
            [this](const QString& t) { return signer.verify(t); }, services);
        port = server->listen(QHostAddress::LocalHost, 0);
        ASSERT_NE(port, 0);
    }
    QByteArray bearer(const QString& account = QStringLiteral("ana")) const {
        return "Bearer " + signer.issue(account).toLatin1();
    }

    TokenSigner signer{QByteArray(32, 'k')};
    QThreadPool recognitionPool;
    QThreadPool answerPool;
    SessionServices services;
    std::unique_ptr<StreamingChatPeer> api;
    std::unique_ptr<AssistantServer> server;
    quint16 port = 0;
};

}  // namespace

TEST_F(StreamedAnswers, DeltasGrowInOrderUnderTheRequestsIdAndTheAnswerHasTheWholeText) {
    const QStringList pieces = words(16);
    start([&](const HttpRequestRecord&) {
        ChatStreamScript script;
        script.pieces = pieces;
        script.firstPiece = std::chrono::milliseconds(50);
        script.interval = std::chrono::milliseconds(30);
        return script;
    });
    WsPeer peer;
    ASSERT_TRUE(peer.open(port, bearer()));
    QElapsedTimer elapsed;
    elapsed.start();
    peer.socket.sendTextMessage(question("r1", "Why us?"));
    ASSERT_TRUE(runUntil([&] { return !peer.framesOfType("answer").empty(); }));
    const qint64 streamedMs = elapsed.elapsed();

    ASSERT_EQ(api->requests().size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(api->requests()[0].body.toStdString())["stream"], true);
    const std::string whole = pieces.join(QString()).trimmed().toStdString();
    const auto frames = framesFor(peer, "r1");
    ASSERT_EQ(frames.size(), size_t(peer.frames.size())) << "every frame names the request";
    ASSERT_GE(frames.size(), 3u) << "expected partial text before the answer";
    EXPECT_EQ(frames.back()["type"], "answer");
    EXPECT_EQ(frames.back()["response"], whole);
    EXPECT_EQ(frames.back()["question"], "Why us?");
    EXPECT_EQ(frames.back()["answered_by"], "stand-in-model-2026-01");
    size_t previous = 0;
    for (size_t i = 0; i + 1 < frames.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(frames[i]["type"], "answer_delta");
        const std::string text = frames[i]["text"];
        EXPECT_GT(text.size(), previous) << "each delta holds more of the text";
        EXPECT_EQ(whole.rfind(text.substr(0, text.find_last_not_of(' ') + 1), 0), 0u)
            << "a delta is the text so far";
        previous = text.size();
    }
    // Sixteen pieces in half a second come as a few frames, about one every 100 ms at most.
    EXPECT_LE(qint64(frames.size() - 1), streamedMs / 100 + 2)
        << frames.size() - 1 << " deltas in " << streamedMs << " ms";
}

struct BrokenStreamCase {
    const char* name;
    ChatStreamScript::End end;
    const char* error;
};

class BrokenStreams : public StreamedAnswers,
                      public ::testing::WithParamInterface<BrokenStreamCase> {};

TEST_P(BrokenStreams, EndInOneErrorAfterThePartialText) {
    start([](const HttpRequestRecord& r) {
        ChatStreamScript script;
        script.interval = std::chrono::milliseconds(120);
        if (r.body.contains("Break?")) {
            script.pieces = words(3);
            script.end = GetParam().end;
        } else {
            script.pieces = {QStringLiteral("Fine.")};
        }
        return script;
    });
    WsPeer peer;
    ASSERT_TRUE(peer.open(port, bearer()));
    peer.socket.sendTextMessage(question("broken", "Break?"));
    ASSERT_TRUE(runUntil([&] { return !peer.framesOfType("error").empty(); }));
    // The session goes on, and the broken request gets nothing more meanwhile.
    peer.socket.sendTextMessage(question("after", "Next?"));
    ASSERT_TRUE(runUntil([&] { return !peer.framesOfType("answer").empty(); }));

    const auto frames = framesFor(peer, "broken");
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.front()["type"], "answer_delta") << "the text before the break was passed on";
    EXPECT_EQ(frames.back()["type"], "error");
    EXPECT_THAT(frames.back()["error"].get<std::string>(), HasSubstr(GetParam().error));
    size_t endings = 0;
    for (const auto& f : frames) endings += f["type"] != "answer_delta";
    EXPECT_EQ(endings, 1u);
    EXPECT_EQ(framesFor(peer, "after").back()["response"], "Fine.");
}

INSTANTIATE_TEST_SUITE_P(
    Ends, BrokenStreams,
    ::testing::Values(BrokenStreamCase{"connectionReset", ChatStreamScript::End::cut, "broke off"},
                      BrokenStreamCase{"endedWithoutDone", ChatStreamScript::End::closedEarly,
                                       "broke off before the answer was complete"},
                      BrokenStreamCase{"errorEvent", ChatStreamScript::End::errorEvent,
                                       "failed part way: the model is overloaded"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(StreamedAnswers, ASlowStreamDoesNotHoldBackOtherSessions) {
    start([](const HttpRequestRecord& r) {
        ChatStreamScript script;
        if (r.body.contains("Slow?")) {
            script.pieces = words(2, QStringLiteral("slow"));
            script.firstPiece = std::chrono::milliseconds(1500);
            script.interval = std::chrono::milliseconds(500);
        } else {
            script.pieces = {QStringLiteral("Quick.")};
        }
        return script;
    });
    WsPeer slow;
    WsPeer quick;
    ASSERT_TRUE(slow.open(port, bearer(QStringLiteral("ana"))));
    ASSERT_TRUE(quick.open(port, bearer(QStringLiteral("bob"))));
    slow.socket.sendTextMessage(question("s", "Slow?"));
    ASSERT_TRUE(runUntil([&] { return api->requests().size() == 1; }));
    quick.socket.sendTextMessage(question("q", "Quick?"));
    ASSERT_TRUE(runUntil([&] { return !quick.framesOfType("answer").empty(); }));
    EXPECT_TRUE(slow.frames.isEmpty()) << "the slow stream was expected to be still on its way";
    EXPECT_EQ(quick.framesOfType("answer")[0]["response"], "Quick.");
    ASSERT_TRUE(
        runUntil([&] { return !slow.framesOfType("answer").empty(); }, std::chrono::seconds(10)));
    EXPECT_EQ(slow.framesOfType("answer")[0]["response"], "slow0 slow1");
}

// A client that stops reading while a long answer streams: what waits for it stays within a
// bound, however many deltas the text would have made, and the answer still completes.
TEST_F(StreamedAnswers, AClientThatNeverReadsDoesNotGrowWhatTheServerHolds) {
    services.answerDeltaInterval = std::chrono::milliseconds(0);
    const QString filler(16, u'x');
    start([&](const HttpRequestRecord&) {
        ChatStreamScript script;
        script.pieces = words(3000, filler);
        script.interval = std::chrono::milliseconds(1);
        return script;
    });
    auto quiet = tarvex::test::quietWebSocket(port, bearer());
    ASSERT_TRUE(quiet);
    quiet->write(maskedTextFrame(question("long", "Tell me everything.").toUtf8()));
    ASSERT_TRUE(runUntil([&] { return server->findChildren<WsSession*>().size() == 1; }));
    WsSession* session = server->findChildren<WsSession*>()[0];
    ASSERT_TRUE(runUntil([&] { return session->pendingAnswers() == 1; }));
    qint64 peak = 0;
    ASSERT_TRUE(runUntil(
        [&] {
            peak = std::max(peak, session->unsentBytes());
            return session->pendingAnswers() == 0;
        },
        std::chrono::seconds(30)));
    // What the kernel takes fills first; past it the deltas wait. One frame may go over the
    // line, and the final answer goes out whatever waits.
    EXPECT_GT(peak, 0) << "the client was expected to fall behind";
    EXPECT_LE(peak, kMaxUnsentBytesForDeltas + 2 * 48 * 1024);
    std::printf("a client that never read: at most %lld bytes waited for it\n",
                static_cast<long long>(peak));
}
