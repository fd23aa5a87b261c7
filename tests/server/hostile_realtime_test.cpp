// Realtime clients that try to cost the server more than ordinary audio and questions do: each
// attack is sent, then the same session (or a fresh one) must still be served.
#include "app/server_link/tarvex_ws_client.h"
#include "server/answers/answer_backend.h"
#include "server/auth/account_store.h"
#include "server/auth/token_authority.h"
#include "server/auth/token_signer.h"
#include "server/http/assistant_server.h"
#include "server/realtime/frame_budget.h"
#include "server/realtime/stt_config.h"
#include "server/speech/speech_recognizer.h"
#include "tests/server/ws_peer.h"
#include "tests/support/await.h"
#include "tests/support/log_capture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <set>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

using namespace tarvex;
using namespace tarvex::server;
using tarvex::test::runUntil;
using tarvex::test::WsPeer;
using ::testing::HasSubstr;

namespace {

const QByteArray kKey(32, 'k');

// Holds every call until released, like a service that has stopped answering.
class Gate {
public:
    void wait() {
        std::unique_lock lock(mutex_);
        ++waiting_;
        opened_.wait(lock, [this] { return open_; });
        --waiting_;
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }
    int waiting() {
        std::lock_guard lock(mutex_);
        return waiting_;
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
    int waiting_ = 0;
};

class GatedRecognizer final : public SpeechRecognizer {
public:
    explicit GatedRecognizer(Gate& gate) : gate_(gate) {}
    QString recognize(const QByteArray& pcm, const QString&) override {
        gate_.wait();
        ++calls;
        return QStringLiteral("heard %1 bytes").arg(pcm.size());
    }
    std::atomic<int> calls{0};

private:
    Gate& gate_;
};

class FailingRecognizer final : public SpeechRecognizer {
public:
    QString recognize(const QByteArray&, const QString&) override {
        ++calls;
        throw std::runtime_error("the decoder broke");
    }
    std::atomic<int> calls{0};
};

class GatedAnswers final : public AnswerBackend {
public:
    explicit GatedAnswers(Gate& gate) : gate_(gate) {}
    HintAnswer answer(const AnswerRequestData&) override {
        gate_.wait();
        return {QStringLiteral("q"), QStringLiteral("r")};
    }

private:
    Gate& gate_;
};

QByteArray tone(qsizetype bytes) {
    QByteArray pcm(bytes, Qt::Uninitialized);
    auto* s = reinterpret_cast<qint16*>(pcm.data());
    for (qsizetype i = 0; i < bytes / 2; ++i)
        s[i] = qint16(3000 * std::sin(2 * M_PI * 440 * double(i) / 16000.0));
    return pcm;
}

QString audioFrame(const QByteArray& pcm) {
    return TarvexWsClient::audioChunkFrame(QString::fromLatin1(pcm.toBase64()), "auto", "interview",
                                           "", "", "");
}

QString sttConfig(qint64 min, qint64 max, qint64 overlap, qint64 threshold = 0) {
    return QStringLiteral(
               R"({"type":"stt_config","stt_mode":"interview","stt_min_flush_bytes":%1,)"
               R"("stt_max_flush_bytes":%2,"stt_overlap_bytes":%3,"stt_silence_threshold":%4,)"
               R"("stt_silence_flush_chunks":1000,"stt_flush_interval_ms":600000})")
        .arg(min)
        .arg(max)
        .arg(overlap)
        .arg(threshold);
}

const QString kQuestion =
    R"({"type":"get_answer","language":"en","request_id":"after","context":[{"speaker":"interviewer","text":"Why this job?"}]})";

struct HostileFixture : ::testing::Test {
    ~HostileFixture() override {
        gate.open();  // nothing may stay blocked on the worker threads after a test
        server.reset();
        QThreadPool::globalInstance()->waitForDone();
    }
    void start() {
        if (!services.answers) services.answers = std::make_shared<HintAnswerBackend>();
        server = std::make_unique<AssistantServer>(
            [this](const QString& t) { return signer.verify(t); }, services);
        port = server->listen(QHostAddress::LocalHost, 0);
        ASSERT_NE(port, 0);
    }
    QByteArray bearer(const QString& account = "ana") const {
        return "Bearer " + signer.issue(account).toLatin1();
    }
    // Asks a question and waits for its one reply.
    bool stillAnswers(WsPeer& peer) {
        const qsizetype before = peer.framesOfType("answer").size();
        peer.socket.sendTextMessage(kQuestion);
        return runUntil([&] { return qsizetype(peer.framesOfType("answer").size()) > before; });
    }

    Gate gate;
    TokenSigner signer{kKey};
    SessionServices services;
    std::unique_ptr<AssistantServer> server;
    quint16 port = 0;
};

QString nested(int depth) {
    return QString(depth, u'[') + QString(depth, u']');
}

struct DeepFrameCase {
    const char* name;
    QString frame;
};

class DeepFrames : public HostileFixture, public ::testing::WithParamInterface<DeepFrameCase> {};

}  // namespace

// A parser recurses once per level: 100,000 levels end the process unless refused unparsed.
TEST_P(DeepFrames, AreRefusedWithAnErrorAndTheSessionGoesOn) {
    start();
    WsPeer peer;
    ASSERT_TRUE(peer.open(port, bearer()));
    peer.socket.sendTextMessage(GetParam().frame);
    ASSERT_TRUE(runUntil([&] { return !peer.framesOfType("error").empty(); }));
    EXPECT_THAT(peer.framesOfType("error")[0].value("error", ""), HasSubstr("nested deeper"));
    EXPECT_TRUE(stillAnswers(peer));
}

INSTANTIATE_TEST_SUITE_P(
    Frames, DeepFrames,
    ::testing::Values(
        DeepFrameCase{"wholeFrame", nested(100'000)},
        DeepFrameCase{"type", R"({"type":)" + nested(100'000) + "}"},
        DeepFrameCase{"member", R"({"type":"get_answer","x":)" + nested(100'000) + "}"},
        DeepFrameCase{"requestId", R"({"type":"get_answer","request_id":)" + nested(100'000) + "}"},
        DeepFrameCase{"speaker", R"({"type":"get_answer","context":[{"speaker":)" +
                                     nested(100'000) + R"(,"text":"hi"}]})"},
        DeepFrameCase{"justTooDeep", R"({"type":"get_answer","request_id":)" + nested(32) + "}"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(HostileFixture, NestingWithinTheLimitIsStillServed) {
    start();
    WsPeer peer;
    ASSERT_TRUE(peer.open(port, bearer()));
    // 31 levels inside the frame's object: 32 in all.
    peer.socket.sendTextMessage(R"({"type":"get_answer","request_id":)" + nested(31) + "}");
    ASSERT_TRUE(runUntil([&] { return !peer.frames.isEmpty(); }));
    EXPECT_EQ(peer.frame(0)["type"], "answer");
}

struct SttConfigCase {
    const char* name;
    QString frame;
    const char* complaint;  // nullptr: taken as sent
    bool invalid;           // a number that is not one: the client is told, with an "error"
};

class SttConfigs : public HostileFixture, public ::testing::WithParamInterface<SttConfigCase> {};

// Numbers out of range are clamped and the server's log says so; the client used to get an
// "error" frame for them too, which its overlay shows as a failure while the interview goes on.
TEST_P(SttConfigs, OutOfRangeNumbersAreClampedAndLoggedNotReportedAsErrors) {
    start();
    tarvex::test::LogCapture log;
    WsPeer peer;
    ASSERT_TRUE(peer.open(port, bearer()));
    peer.socket.sendTextMessage(GetParam().frame);
    EXPECT_TRUE(stillAnswers(peer));
    const auto errors = peer.framesOfType("error");
    const QStringList logged = log.lines.filter("stt_config");
    if (!GetParam().complaint) {
        EXPECT_TRUE(errors.empty()) << errors.front().dump();
        EXPECT_TRUE(logged.isEmpty()) << logged.join('\n').toStdString();
        return;
    }
    if (GetParam().invalid) {
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_THAT(errors[0].value("error", ""), HasSubstr("stt_config"));
        EXPECT_THAT(errors[0].value("error", ""), HasSubstr(GetParam().complaint));
        return;
    }
    EXPECT_TRUE(errors.empty()) << errors.front().dump();
    ASSERT_EQ(logged.size(), 1) << log.lines.join('\n').toStdString();
    EXPECT_THAT(logged[0].toStdString(), HasSubstr(GetParam().complaint));
}

INSTANTIATE_TEST_SUITE_P(
    Configs, SttConfigs,
    ::testing::Values(
        SttConfigCase{
            "clientDefaults",
            R"({"type":"stt_config","stt_mode":"interview","stt_min_flush_bytes":32000,"stt_max_flush_bytes":160000,"stt_overlap_bytes":48000,"stt_silence_threshold":85,"stt_silence_flush_chunks":3,"stt_flush_interval_ms":3000})",
            nullptr, false},
        SttConfigCase{"overlapAlmostTheWholeSegment", sttConfig(0, 1'920'000, 1'919'998),
                      "stt_overlap_bytes 1919998 is outside 0..960000", false},
        SttConfigCase{"segmentLongerThanAMinute", sttConfig(0, 100'000'000, 0),
                      "stt_max_flush_bytes", false},
        SttConfigCase{"tinySegments", sttConfig(0, 2, 0), "stt_max_flush_bytes 2", false},
        SttConfigCase{"negativeThreshold", sttConfig(0, 160'000, 0, -5), "stt_silence_threshold -5",
                      false},
        SttConfigCase{"hugeUnsigned",
                      R"({"type":"stt_config","stt_flush_interval_ms":18446744073709551615})",
                      "stt_flush_interval_ms 9223372036854775807", false},
        SttConfigCase{"notAnInteger", R"({"type":"stt_config","stt_min_flush_bytes":"lots"})",
                      "stt_min_flush_bytes is not an integer", true}),
    [](const auto& p) { return std::string(p.param.name); });

// A client that resends a clamped configuration in a loop costs the log one line a second.
TEST_F(HostileFixture, ClampedConfigurationsInALoopAreLoggedAtMostOnceASecond) {
    start();
    tarvex::test::LogCapture log;
    WsPeer peer;
    ASSERT_TRUE(peer.open(port, bearer()));
    for (int i = 0; i < 100; ++i) peer.socket.sendTextMessage(sttConfig(0, 2, 0));
    ASSERT_TRUE(stillAnswers(peer));
    EXPECT_TRUE(peer.framesOfType("error").empty());
    // One line, or a few should the burst straddle a second on a slow machine; not a hundred.
    const qsizetype lines = log.lines.filter("stt_config").size();
    EXPECT_GE(lines, 1);
    EXPECT_LE(lines, 3) << log.lines.join('\n').toStdString();
}

// An overlap of max−2 made every cut move on by one sample, each a copy of a whole segment: one
// chunk turned into hundreds of thousands of segments.
TEST_F(HostileFixture, AnOverlapOfAlmostAWholeSegmentCannotMultiplyTheAudio) {
    auto recognizer = std::make_shared<FailingRecognizer>();
    services.recognizer = recognizer;
    start();
    WsPeer peer;
    ASSERT_TRUE(peer.open(port, bearer()));
    peer.socket.sendTextMessage(sttConfig(0, 1'920'000, 1'919'998));
    for (int i = 0; i < 4; ++i) peer.socket.sendTextMessage(audioFrame(tone(640'000)));
    peer.socket.sendTextMessage(R"({"type":"flush_transcript","stt_mode":"interview"})");
    EXPECT_TRUE(stillAnswers(peer));
    ASSERT_TRUE(runUntil([&] { return recognizer->calls >= 2; }));
    tarvex::test::drainEvents(20);
    // 2,560,000 bytes in segments of at most 1,920,000 moving on by at least 960,000.
    EXPECT_LE(recognizer->calls.load(), 3);
}

TEST_F(HostileFixture, AudioBeyondWhatRecognitionCanTakeIsDroppedWithAnError) {
    auto recognizer = std::make_shared<GatedRecognizer>(gate);
    services.recognizer = recognizer;
    start();
    WsPeer peer;
    ASSERT_TRUE(peer.open(port, bearer()));
    peer.socket.sendTextMessage(sttConfig(0, 640'000, 0));
    const int chunks = 20;  // 20 s each: 400 s of audio against a two-minute backlog
    for (int i = 0; i < chunks; ++i) {
        peer.socket.sendTextMessage(audioFrame(tone(640'000)));
        ASSERT_TRUE(runUntil([&] { return peer.socket.bytesToWrite() == 0; }));
    }
    ASSERT_TRUE(stillAnswers(peer));
    const qint64 kept = kMaxQueuedAudioBytes / 640'000;
    const auto errors = peer.framesOfType("error");
    ASSERT_EQ(qint64(errors.size()), chunks - kept);
    EXPECT_THAT(errors[0].value("error", ""), HasSubstr("audio dropped"));

    gate.open();
    ASSERT_TRUE(runUntil([&] { return qint64(peer.framesOfType("transcript").size()) == kept; }));
    // With the backlog gone, audio is taken again.
    peer.socket.sendTextMessage(audioFrame(tone(640'000)));
    ASSERT_TRUE(
        runUntil([&] { return qint64(peer.framesOfType("transcript").size()) == kept + 1; }));
    EXPECT_EQ(qint64(peer.framesOfType("error").size()), chunks - kept);
}

TEST_F(HostileFixture, AnswersBeyondThePendingBoundAreRefusedEachOnceWithItsId) {
    services.answers = std::make_shared<GatedAnswers>(gate);
    start();
    WsPeer peer;
    ASSERT_TRUE(peer.open(port, bearer()));
    const QString screenshot = QString::fromLatin1(QByteArray(4 * 1024 * 1024, 'p').toBase64());
    const int asked = 10;
    for (int i = 0; i < asked; ++i)
        peer.socket.sendTextMessage(
            QStringLiteral(R"({"type":"get_answer","request_id":"q%1","image_png_b64":"%2"})")
                .arg(i)
                .arg(i % 3 == 0 ? screenshot : QString()));
    // The excess is refused while the first ones still wait for the backend.
    ASSERT_TRUE(runUntil([&] {
        return qsizetype(peer.framesOfType("error").size()) == asked - kMaxPendingAnswers;
    }));
    EXPECT_TRUE(peer.framesOfType("answer").empty());
    gate.open();
    ASSERT_TRUE(runUntil([&] { return peer.frames.size() == asked; }));
    tarvex::test::drainEvents(20);
    ASSERT_EQ(peer.frames.size(), asked) << "exactly one reply per request";
    std::multiset<std::string> ids;
    for (int i = 0; i < asked; ++i) ids.insert(peer.frame(i).value("request_id", ""));
    for (int i = 0; i < asked; ++i) EXPECT_EQ(ids.count("q" + std::to_string(i)), 1u) << i;
    EXPECT_EQ(qsizetype(peer.framesOfType("answer").size()), kMaxPendingAnswers);
}

TEST_F(HostileFixture, RecognitionFailuresAreLoggedAtMostOnceASecondPerConnection) {
    auto recognizer = std::make_shared<FailingRecognizer>();
    services.recognizer = recognizer;
    start();
    tarvex::test::LogCapture log;
    WsPeer peer;
    ASSERT_TRUE(peer.open(port, bearer()));
    peer.socket.sendTextMessage(sttConfig(0, stt_limits::kMinSegmentBytes, 0));
    // 100 segments from one frame, each failing.
    peer.socket.sendTextMessage(audioFrame(tone(100 * stt_limits::kMinSegmentBytes)));
    ASSERT_TRUE(runUntil([&] { return recognizer->calls == 100; }));
    ASSERT_TRUE(stillAnswers(peer));
    // One line, or a few should the burst straddle a second on a slow machine; not a hundred.
    const qsizetype lines = log.lines.filter("recognition failed").size();
    EXPECT_GE(lines, 1);
    EXPECT_LE(lines, 3) << log.lines.join('\n').toStdString();
}

// A frame costs the network thread time in proportion to its size: an account that sends more
// than its budget is cut off and may not connect again until it has paid, while others are
// served all along.
TEST_F(HostileFixture, AnAccountSendingMoreThanItsBudgetIsCutOffWhileOthersAreServed) {
    qint64 now = 0;
    services.nowMs = [&now] { return now; };
    services.frameBudget =
        std::make_shared<FrameBudget>(FrameBudget::Limits{1'000'000, 100'000}, services.nowMs);
    start();
    WsPeer flood;
    ASSERT_TRUE(flood.open(port, bearer("eve")));
    // Frames of 300 kB, each answered at once: the fourth does not fit in the first megabyte.
    const QString pad(300'000, u'p');
    for (int i = 0; i < 4; ++i)
        flood.socket.sendTextMessage(
            QStringLiteral(R"({"type":"stt_config","stt_min_flush_bytes":"x","pad":"%1"})")
                .arg(pad));
    ASSERT_TRUE(runUntil([&] { return flood.refused; }));
    EXPECT_EQ(flood.socket.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    EXPECT_EQ(flood.framesOfType("error").size(), 3u) << "the frames within the budget were served";

    WsPeer again;
    EXPECT_FALSE(again.open(port, bearer("eve"))) << "owing 200 kB, it may not connect";
    WsPeer other;
    ASSERT_TRUE(other.open(port, bearer("bob")));
    EXPECT_TRUE(stillAnswers(other));

    now += 3'000;  // paid off, with 100 kB to spare
    WsPeer back;
    ASSERT_TRUE(back.open(port, bearer("eve")));
    EXPECT_TRUE(stillAnswers(back));
    // Binary frames mean nothing to the server, but reading them costs all the same.
    back.socket.sendBinaryMessage(QByteArray(300'000, 'b'));
    EXPECT_TRUE(runUntil([&] { return back.refused; }));
    EXPECT_TRUE(stillAnswers(other));
}

// Each realtime connection may hold a frame as large as kMaxFrameBytes while it arrives: one
// account cannot open hundreds of them.
TEST_F(HostileFixture, AnAccountHasAFewRealtimeConnectionsAtMost) {
    start();
    std::vector<std::unique_ptr<WsPeer>> eves;
    for (int i = 0; i < AssistantServer::kMaxSessionsPerAccount; ++i) {
        eves.push_back(std::make_unique<WsPeer>());
        ASSERT_TRUE(eves.back()->open(port, bearer("eve"))) << i;
    }
    WsPeer extra;
    EXPECT_FALSE(extra.open(port, bearer("eve")));
    WsPeer other;
    ASSERT_TRUE(other.open(port, bearer("bob")));
    EXPECT_TRUE(stillAnswers(other));

    eves.front()->socket.close();
    ASSERT_TRUE(runUntil([&] {
        return server->sessionCount() == AssistantServer::kMaxSessionsPerAccount;
    })) << "three of eve's and bob's";
    WsPeer back;
    ASSERT_TRUE(back.open(port, bearer("eve")));
    EXPECT_TRUE(stillAnswers(back));
}

// A client may send its frames, its close frame included, right behind the upgrade request
// and go before the server has even answered. Such a connection must not stay counted as a
// session: a few of them would lock the account out of the realtime link for good.
TEST_F(HostileFixture, ClosingRightBehindTheUpgradeLeavesNoSessionBehind) {
    start();
    const QByteArray upgrade =
        "GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
        "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
        "Sec-WebSocket-Version: 13\r\nAuthorization: " +
        bearer("eve") + "\r\n\r\n";
    // A masked close frame with the code 1000, as a client must send it.
    const char mask[4] = {0x11, 0x22, 0x33, 0x44};
    QByteArray close("\x88\x82", 2);
    close.append(mask, 4);
    close.append(char(0x03 ^ mask[0]));
    close.append(char(0xe8 ^ mask[1]));
    for (int i = 0; i < AssistantServer::kMaxSessionsPerAccount + 2; ++i) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        ASSERT_TRUE(socket.waitForConnected(5000));
        socket.write(upgrade + close);
        // The server answers the close and ends the connection itself.
        ASSERT_TRUE(runUntil([&] {
            socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        }));
        ASSERT_TRUE(runUntil([&] { return server->sessionCount() == 0; }))
            << "attempt " << i << ": " << server->sessionCount() << " sessions left";
    }
    WsPeer back;
    ASSERT_TRUE(back.open(port, bearer("eve")));
    EXPECT_TRUE(stillAnswers(back));
}

namespace {

// Sessions signed in with tokens that the account store still has to vouch for.
struct RevocationFixture : HostileFixture {
    RevocationFixture() {
        EXPECT_TRUE(accounts.createAccount("ana", "correct horse battery"));
        services.answers = std::make_shared<HintAnswerBackend>();
        server = std::make_unique<AssistantServer>(
            [this](const QString& t) { return authority.verify(t); }, services);
        port = server->listen(QHostAddress::LocalHost, 0);
    }
    QTemporaryDir dir;
    AccountStore accounts{dir.filePath("accounts.sqlite")};
    TokenAuthority authority{signer, accounts};
};

}  // namespace

// What --revoke-tokens and --delete-user do, from another process with its own connection to
// the database: an open session ends at its next message.
TEST_F(RevocationFixture, RevokingOrDeletingEndsOpenSessionsAtTheirNextMessage) {
    for (const bool deleteAccount : {false, true}) {
        SCOPED_TRACE(deleteAccount ? "delete" : "revoke");
        ASSERT_TRUE(accounts.exists("ana"));
        const std::optional<QString> token = authority.issue("ana");
        ASSERT_TRUE(token);
        WsPeer peer;
        ASSERT_TRUE(peer.open(port, "Bearer " + token->toLatin1()));
        ASSERT_TRUE(stillAnswers(peer));

        AccountStore otherProcess(dir.filePath("accounts.sqlite"));
        ASSERT_TRUE(deleteAccount ? otherProcess.deleteAccount("ana")
                                  : otherProcess.revokeTokens("ana"));
        peer.socket.sendTextMessage(kQuestion);
        ASSERT_TRUE(runUntil([&] { return peer.refused; }));
        EXPECT_EQ(peer.framesOfType("answer").size(), 1u) << "the last question went unanswered";
        EXPECT_EQ(peer.socket.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);

        WsPeer again;
        EXPECT_FALSE(again.open(port, "Bearer " + token->toLatin1()));
    }
}

namespace {

// The descriptor of this process's end of a TCP connection from `peerPort` to `localPort`.
std::optional<int> socketOf(quint16 localPort, quint16 peerPort) {
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& name : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        const int fd = name.toInt();
        sockaddr_in local{};
        sockaddr_in peer{};
        socklen_t size = sizeof local;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) != 0 ||
            local.sin_family != AF_INET || ntohs(local.sin_port) != localPort)
            continue;
        size = sizeof peer;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) == 0 &&
            ntohs(peer.sin_port) == peerPort)
            return fd;
    }
    return std::nullopt;
}

}  // namespace

// Four connections that went quiet without closing held the account's four slots until the
// server restarted: the real client got 429 on every retry. They are pinged, closed once they
// leave two pings unanswered, and count as gone from that moment.
TEST_F(HostileFixture, ConnectionsThatGoQuietFreeTheirAccountsSlotsWithinTheBound) {
    services.keepAlive = {std::chrono::milliseconds(100), 2};
    start();
    // A client that answers the pings (as Qt's does by itself) keeps its session all along.
    WsPeer live;
    ASSERT_TRUE(live.open(port, bearer("bob")));
    std::vector<std::unique_ptr<QTcpSocket>> quiet;
    for (int i = 0; i < AssistantServer::kMaxSessionsPerAccount; ++i) {
        quiet.push_back(tarvex::test::quietWebSocket(port, bearer("eve")));
        ASSERT_TRUE(quiet.back()) << i;
    }
    QElapsedTimer sinceQuiet;
    sinceQuiet.start();
    ASSERT_EQ(server->sessionCount(), 1 + AssistantServer::kMaxSessionsPerAccount);
    WsPeer tooMany;
    EXPECT_FALSE(tooMany.open(port, bearer("eve"))) << "the quiet ones hold every slot";

    ASSERT_TRUE(runUntil([&] { return server->sessionCount() == 1; }, std::chrono::seconds(5)));
    const qint64 freedMs = sinceQuiet.elapsed();
    WsPeer fifth;
    ASSERT_TRUE(fifth.open(port, bearer("eve")));
    EXPECT_TRUE(stillAnswers(fifth));
    EXPECT_TRUE(stillAnswers(live));
    std::printf(
        "four quiet sessions freed %lld ms after they went quiet (a ping every 100 ms, two "
        "may go unanswered)\n",
        static_cast<long long>(freedMs));
    // Their connections go too (at the latest once the unanswered close has had its grace).
    EXPECT_TRUE(runUntil([&] { return server->guard()->connectionCount() == 2; },
                         std::chrono::milliseconds(WsSession::kCloseGraceMs + 3000)));
}

// Pings find out a quiet peer; TCP keepalive finds out one that vanished while the server had
// nothing to send, and keeps idle connections alive through middleboxes.
TEST_F(HostileFixture, RealtimeConnectionsHaveTcpKeepAlive) {
    start();
    WsPeer peer;
    ASSERT_TRUE(peer.open(port, bearer()));
    ASSERT_TRUE(stillAnswers(peer));
    const std::optional<int> fd = socketOf(port, peer.socket.localPort());
    ASSERT_TRUE(fd);
    int on = 0;
    socklen_t size = sizeof on;
    ASSERT_EQ(::getsockopt(*fd, SOL_SOCKET, SO_KEEPALIVE, &on, &size), 0);
    EXPECT_EQ(on, 1);
    int idle = 0;
    size = sizeof idle;
    ASSERT_EQ(::getsockopt(*fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, &size), 0);
    EXPECT_LE(idle, 120) << "the system's default of two hours finds nothing in time";
}
