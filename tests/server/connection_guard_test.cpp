// Unauthenticated and slow HTTP clients against the real server: each attack is sent, then a
// normal request must still be answered.
#include "server/auth/token_signer.h"
#include "server/http/assistant_server.h"
#include "server/http/request_head.h"
#include "tests/server/raw_http.h"
#include "tests/support/await.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace tarvex::server;
using tarvex::test::RawClient;
using tarvex::test::runUntil;

namespace {

struct GuardFixture : ::testing::Test {
    void start(GuardedTcpServer::Limits limits) {
        server = std::make_unique<AssistantServer>(
            [this](const QString& t) { return signer.verify(t); }, SessionServices{});
        server->setConnectionLimits(limits);
        port = server->listen(QHostAddress::LocalHost, 0);
        ASSERT_NE(port, 0);
    }
    int healthStatus() {
        QNetworkReply* reply = http.get(
            QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/healthz").arg(port))));
        runUntil([&] { return reply->isFinished(); });
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->deleteLater();
        return status;
    }
    std::unique_ptr<RawClient> connect() {
        auto client = std::make_unique<RawClient>(port);
        EXPECT_TRUE(client->waitConnected());
        return client;
    }

    TokenSigner signer{QByteArray(32, 'k')};
    std::unique_ptr<AssistantServer> server;
    quint16 port = 0;
    QNetworkAccessManager http;
};

GuardedTcpServer::Limits quickLimits() {
    GuardedTcpServer::Limits limits;
    limits.headTimeout = std::chrono::milliseconds(400);
    limits.anonymousBodyTimeout = std::chrono::milliseconds(400);
    return limits;
}

}  // namespace

// Connections that trickle a request (a header byte or a body byte at a time, or nothing at
// all) used to stay open for as long as they liked.
TEST_F(GuardFixture, SlowHeadsSlowBodiesAndIdleConnectionsAreCutOff) {
    start(quickLimits());
    std::vector<std::unique_ptr<RawClient>> slow;
    for (int i = 0; i < 10; ++i) slow.push_back(connect());  // heads, a byte at a time
    for (int i = 0; i < 5; ++i) {                            // bodies, a byte at a time
        slow.push_back(connect());
        slow.back()->send(tarvex::test::formPost("/auth/login", QByteArray(1000, 'x')).left(150));
    }
    for (int i = 0; i < 5; ++i) slow.push_back(connect());  // nothing at all
    const QByteArray head = "GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pad: ";
    qsizetype at = 0;
    QTimer trickle;
    QObject::connect(&trickle, &QTimer::timeout, [&] {
        for (int i = 0; i < 15; ++i)
            if (!slow[i]->closed()) slow[i]->send(i < 10 ? head.mid(at % head.size(), 1) : "y");
        ++at;
    });
    trickle.start(50);
    ASSERT_TRUE(runUntil(
        [&] {
            return std::all_of(slow.begin(), slow.end(), [](const auto& c) { return c->closed(); });
        },
        std::chrono::seconds(10)));
    trickle.stop();
    for (int i = 0; i < 15; ++i) {
        const auto answer = slow[i]->complete();
        ASSERT_TRUE(answer) << i;
        EXPECT_EQ(answer->status, 408) << i;
    }
    for (int i = 15; i < 20; ++i) EXPECT_TRUE(slow[i]->received.isEmpty()) << "idle: just closed";
    EXPECT_EQ(healthStatus(), 200);
    EXPECT_LE(server->guard()->connectionCount(), 1) << "only the health check's connection";
}

struct EarlyRefusalCase {
    const char* name;
    QByteArray head;  // the request without its (announced) body
    int status;
};

class EarlyRefusal : public GuardFixture, public ::testing::WithParamInterface<EarlyRefusalCase> {};

// The answer comes from the head alone: the announced body is never sent, let alone read.
TEST_P(EarlyRefusal, ComesBeforeTheBody) {
    start({});
    auto client = connect();
    client->send(GetParam().head);
    const auto answer = client->waitResponse();
    ASSERT_TRUE(answer) << "the server waited for the body";
    EXPECT_EQ(answer->status, GetParam().status);
    ASSERT_TRUE(runUntil([&] { return client->closed(); }));
    EXPECT_EQ(healthStatus(), 200);
}

INSTANTIATE_TEST_SUITE_P(
    Heads, EarlyRefusal,
    ::testing::Values(
        EarlyRefusalCase{"resumeWithoutToken",
                         "POST /v1/resume/extract_pdf_text HTTP/1.1\r\nHost: x\r\n"
                         "Content-Type: multipart/form-data; boundary=b\r\n"
                         "Content-Length: 15728640\r\n\r\n",
                         401},
        EarlyRefusalCase{"jobWithForgedToken",
                         "POST /v1/job/extract_text HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer "
                         "a.b.c\r\nContent-Length: 15728640\r\n\r\n",
                         401},
        EarlyRefusalCase{"webSocketWithoutToken",
                         "GET /ws HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: "
                         "Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                         "Sec-WebSocket-Version: 13\r\n\r\n",
                         401},
        EarlyRefusalCase{"largeSignInForm",
                         "POST /auth/login HTTP/1.1\r\nHost: x\r\nContent-Length: 15728640\r\n\r\n",
                         413},
        EarlyRefusalCase{
            "chunkedSignInForm",
            "POST /auth/login HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n", 411},
        EarlyRefusalCase{
            "hugeHead",
            "GET /healthz HTTP/1.1\r\nHost: x\r\nX-Pad: " + QByteArray(40000, 'p') + "\r\n\r\n",
            431},
        EarlyRefusalCase{"smuggling",
                         "POST /auth/login HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n"
                         "Transfer-Encoding: chunked\r\n\r\n",
                         400}),
    [](const auto& p) { return std::string(p.param.name); });

namespace {

// What a client that sends its whole request before it reads anything (as many HTTP libraries
// do) got back.
struct SendThenRead {
    bool sentAll = false;
    QByteArray received;
    bool orderlyEnd = false;  // the server's FIN, not a reset
};

// Runs on a thread of its own with blocking calls, while the test's thread runs the server.
SendThenRead sendWholeRequestThenRead(quint16 port, const QByteArray& head,
                                      const std::function<QByteArray(qint64)>& bodyPiece,
                                      qint64 pieces) {
    SendThenRead result;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return result;
    timeval timeout{20, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    auto sendAll = [fd](const QByteArray& bytes) {
        for (qsizetype at = 0; at < bytes.size();) {
            const ssize_t n =
                ::send(fd, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL);
            if (n <= 0) return false;
            at += n;
        }
        return true;
    };
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        sendAll(head)) {
        result.sentAll = true;
        for (qint64 i = 0; i < pieces && result.sentAll; ++i)
            result.sentAll = sendAll(bodyPiece(i));
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            result.received.append(buffer, qsizetype(n));
            continue;
        }
        result.orderlyEnd = n == 0;
        break;
    }
    ::close(fd);
    return result;
}

struct OversizedCase {
    const char* name;
    QByteArray head;   // a token goes in place of TOKEN
    bool chunked;      // the body is sent in chunks of 64 KiB
    qint64 bodyBytes;  // sent in full, whatever the answer
};

class OversizedRequests : public GuardFixture,
                          public ::testing::WithParamInterface<OversizedCase> {};

}  // namespace

// A client that sends a body over the limit and reads only then used to get a reset in the middle
// of its upload (the server closed with the body still arriving) and never saw the 413 written
// for it.
TEST_P(OversizedRequests, AreAnswered413ToAClientThatReadsOnlyOnceItHasSentAll) {
    start({});
    const OversizedCase& c = GetParam();
    QByteArray head = c.head;
    head.replace("TOKEN", signer.issue("ana").toLatin1());
    constexpr qint64 kPiece = 64 * 1024;
    const QByteArray piece(kPiece, 'b');
    const QByteArray chunk = QByteArray::number(kPiece, 16) + "\r\n" + piece + "\r\n";
    const qint64 pieces = c.bodyBytes / kPiece;
    auto body = [&](qint64 i) {
        if (!c.chunked) return piece;
        return i + 1 < pieces ? chunk : chunk + "0\r\n\r\n";
    };
    std::atomic<bool> done{false};
    SendThenRead result;
    std::thread client([&] {
        result = sendWholeRequestThenRead(port, head, body, pieces);
        done = true;
    });
    const bool finished = runUntil([&] { return done.load(); }, std::chrono::seconds(40));
    client.join();
    ASSERT_TRUE(finished);
    EXPECT_TRUE(result.sentAll) << "the upload was cut off";
    EXPECT_TRUE(result.received.startsWith("HTTP/1.1 413 ")) << result.received.left(200).data();
    EXPECT_TRUE(result.orderlyEnd) << "the connection ended in a reset";
    EXPECT_EQ(healthStatus(), 200);
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, OversizedRequests,
    ::testing::Values(OversizedCase{"resumeOverTheRequestLimit",
                                    "POST /v1/resume/extract_pdf_text HTTP/1.1\r\nHost: x\r\n"
                                    "Authorization: Bearer TOKEN\r\n"
                                    "Content-Type: multipart/form-data; boundary=b\r\n"
                                    "Content-Length: 20971520\r\n\r\n",
                                    false, 20 * 1024 * 1024},
                      OversizedCase{
                          "signInFormOverTheAnonymousLimit",
                          "POST /auth/login HTTP/1.1\r\nHost: x\r\nContent-Length: 4194304\r\n\r\n",
                          false, 4 * 1024 * 1024},
                      OversizedCase{"chunkedResumeThatRunsOverTheLimit",
                                    "POST /v1/resume/extract_pdf_text HTTP/1.1\r\nHost: x\r\n"
                                    "Authorization: Bearer TOKEN\r\n"
                                    "Content-Type: multipart/form-data; boundary=b\r\n"
                                    "Transfer-Encoding: chunked\r\n\r\n",
                                    true, 18 * 1024 * 1024}),
    [](const auto& p) { return std::string(p.param.name); });

// Draining is what lets the answer through, but a client may send for ever: it ends at its
// bounds in bytes and in time, and the client has its answer all the same.
TEST_F(GuardFixture, DrainingARefusedRequestEndsAtItsBoundsInBytesAndTime) {
    GuardedTcpServer::Limits limits;
    limits.maxRefusedDrainBytes = 1024 * 1024;
    limits.refusedDrainTimeout = std::chrono::milliseconds(500);
    start(limits);

    auto flood = connect();
    qint64 sent = 0;
    QObject::connect(&flood->socket, &QTcpSocket::bytesWritten, [&](qint64 n) { sent += n; });
    flood->send("POST /auth/login HTTP/1.1\r\nHost: x\r\nContent-Length: 67108864\r\n\r\n" +
                QByteArray(64 * 1024 * 1024, 'f'));
    ASSERT_TRUE(runUntil([&] { return flood->closed(); }));
    EXPECT_LT(sent, 32 * 1024 * 1024) << "cut off long before the end";
    ASSERT_TRUE(flood->complete());
    EXPECT_EQ(flood->complete()->status, 413);

    auto trickle = connect();
    trickle->send("POST /auth/login HTTP/1.1\r\nHost: x\r\nContent-Length: 1048576\r\n\r\n");
    QTimer drip;
    QObject::connect(&drip, &QTimer::timeout, [&] {
        if (!trickle->closed()) trickle->send("t");
    });
    drip.start(50);
    // Within the time bound and well short of the default one, while the client keeps sending.
    EXPECT_TRUE(runUntil([&] { return trickle->closed(); }, std::chrono::seconds(5)));
    drip.stop();
    ASSERT_TRUE(trickle->complete());
    EXPECT_EQ(trickle->complete()->status, 413);
    ASSERT_TRUE(runUntil([&] { return server->guard()->connectionCount() == 0; }));
    EXPECT_EQ(healthStatus(), 200);
}

// Forty connections each sending 15 MiB of an unfinished unauthenticated body grew the server to
// 1.2 GiB. Now an unauthenticated request is small, and all of them together have one budget.
TEST_F(GuardFixture, UnauthenticatedRequestsShareOneBudget) {
    start({});
    const GuardedTcpServer::Limits limits = server->connectionLimits();
    const qint64 perRequest = limits.maxAnonymousRequestBytes - 1024;
    const int connections = int(limits.anonymousBudgetBytes / perRequest) + 20;
    std::vector<std::unique_ptr<RawClient>> clients;
    qint64 peak = 0;
    for (int i = 0; i < connections; ++i) {
        clients.push_back(connect());
        // A form announced at the limit, sent but for its last bytes.
        clients.back()->send(
            tarvex::test::formPost("/auth/login", QByteArray(limits.maxAnonymousRequestBytes, 'f'))
                .left(perRequest));
        runUntil([&] { return clients.back()->socket.bytesToWrite() == 0; });
        tarvex::test::drainEvents();
        peak = std::max(peak, server->guard()->anonymousBytes());
    }
    ASSERT_TRUE(runUntil([&] {
        return server->guard()->anonymousBytes() >= limits.anonymousBudgetBytes - perRequest;
    }));
    tarvex::test::drainEvents(20);
    peak = std::max(peak, server->guard()->anonymousBytes());
    EXPECT_LE(peak, limits.anonymousBudgetBytes);
    int busy = 0;
    for (const auto& c : clients) busy += c->complete() && c->complete()->status == 503;
    EXPECT_GE(busy, 15) << "the connections beyond the budget were refused";
    EXPECT_EQ(healthStatus(), 200) << "a request without a body still fits";
    clients.clear();
    ASSERT_TRUE(runUntil([&] { return server->guard()->anonymousBytes() == 0; }));
}

// Under a low descriptor limit the event loop spun on accept() and could stop accepting for
// good. Connections beyond the cap are answered and closed at once instead.
TEST_F(GuardFixture, ConnectionsBeyondTheCapAreRefusedAndServedAgainOnceOthersClose) {
    GuardedTcpServer::Limits limits;
    limits.maxConnections = 4;
    start(limits);
    std::vector<std::unique_ptr<RawClient>> idle;
    for (int i = 0; i < 4; ++i) idle.push_back(connect());
    ASSERT_TRUE(runUntil([&] { return server->guard()->connectionCount() == 4; }));
    RawClient extra(port);
    const auto refused = extra.waitResponse();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 503);
    EXPECT_TRUE(runUntil([&] { return extra.closed(); }));

    idle.resize(2);
    ASSERT_TRUE(runUntil([&] { return server->guard()->connectionCount() == 2; }));
    EXPECT_EQ(healthStatus(), 200);
}

TEST(DescriptorLimit, LeavesRoomForEverythingElse) {
    const int cap = GuardedTcpServer::connectionCapFromDescriptorLimit();
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    EXPECT_GE(cap, 1);
    if (limit.rlim_cur != RLIM_INFINITY) {
        EXPECT_LT(rlim_t(cap) * 2, limit.rlim_cur);
    }
}

struct HeadCase {
    const char* name;
    QByteArray head;
    bool valid;
    qint64 length = -1;  // -1: none
    bool chunked = false;
    const char* path = "/";
};

class RequestHeads : public ::testing::TestWithParam<HeadCase> {};

TEST_P(RequestHeads, AreReadAsTheHttpLayerWillReadThem) {
    const HeadCase& c = GetParam();
    const auto head = parseRequestHead(c.head);
    ASSERT_EQ(head.has_value(), c.valid);
    if (!head) return;
    EXPECT_EQ(head->contentLength.value_or(-1), c.length);
    EXPECT_EQ(head->chunked, c.chunked);
    EXPECT_EQ(head->path.toStdString(), c.path);
}

INSTANTIATE_TEST_SUITE_P(
    Heads, RequestHeads,
    ::testing::Values(
        HeadCase{"get", "GET / HTTP/1.1\r\nHost: x", true},
        HeadCase{"post", "POST /auth/login?x=1 HTTP/1.1\r\ncontent-LENGTH:  12 ", true, 12, false,
                 "/auth/login"},
        HeadCase{"encodedPath", "GET /%76%31/job/extract_text HTTP/1.1", true, -1, false,
                 "/v1/job/extract_text"},
        HeadCase{"chunked", "POST /v1/x HTTP/1.1\r\nTransfer-Encoding: chunked", true, -1, true,
                 "/v1/x"},
        HeadCase{"sameLengthTwice", "POST / HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 3",
                 true, 3},
        HeadCase{"differentLengths", "POST / HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 4",
                 false},
        HeadCase{"lengthAndChunked",
                 "POST / HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked", false},
        HeadCase{"otherTransferEncoding", "POST / HTTP/1.1\r\nTransfer-Encoding: gzip", false},
        HeadCase{"negativeLength", "POST / HTTP/1.1\r\nContent-Length: -1", false},
        HeadCase{"signedLength", "POST / HTTP/1.1\r\nContent-Length: +1", false},
        HeadCase{"foldedHeader", "GET / HTTP/1.1\r\nX: a\r\n b", false},
        HeadCase{"noColon", "GET / HTTP/1.1\r\nHost", false},
        HeadCase{"notHttp", "GET / SPDY/3", false}, HeadCase{"noTarget", "GET HTTP/1.1", false},
        HeadCase{"empty", "", false}),
    [](const auto& p) { return std::string(p.param.name); });
