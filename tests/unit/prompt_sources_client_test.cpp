#include "app/server_link/prompt_sources_client.h"

#include "app/platform/secrets/in_memory_secret_store.h"
#include "app/server_link/auth_token_store.h"
#include "tests/support/await.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scripted_http_peer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#ifdef Q_OS_LINUX
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

using namespace tarvex;
using tarvex::test::await;
using tarvex::test::FakeEnvironment;
using tarvex::test::HttpReplyScript;
using tarvex::test::HttpRequestRecord;
using tarvex::test::runUntil;
using tarvex::test::ScriptedHttpPeer;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

constexpr qint64 kFixedNowMs = 1700000000123;

// A request started without blocking the test, so it can look while the request runs.
struct Outcome {
    std::optional<HttpTextResponse> response;
    std::exception_ptr error;
    bool done() const { return response.has_value() || error != nullptr; }
};

QCoro::Task<> track(QCoro::Task<HttpTextResponse> task, Outcome* outcome) {
    try {
        outcome->response = co_await std::move(task);
    } catch (...) {
        outcome->error = std::current_exception();
    }
}

std::string messageOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::runtime_error& e) {
        return e.what();
    } catch (...) {
        return "<not a std::runtime_error>";
    }
}

// Lets the event loop run for a while, whatever happens meanwhile.
void pumpFor(std::chrono::milliseconds span) {
    QDeadlineTimer deadline(span);
    while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

HttpReplyScript okReply(const HttpRequestRecord&) {
    return {200, "application/json", R"({"extracted_text":"ok"})", false};
}

struct PromptSourcesFixture : ::testing::Test {
    // The base address carries a path, which the endpoints replace; only the path is replaced,
    // so the query stays.
    void pointAt(const ScriptedHttpPeer& target) {
        env.set("TARVEX_API_URL", target.url("/base/prefix?x=1"));
    }
    void storeToken(const QString& token) {
        secrets->values.insert(AuthTokenStore::kTokenKey, token);
        await(tokens.init());
    }
    PromptSourcesClient client(
        std::chrono::milliseconds limit = PromptSourcesClient::kConnectTimeout) {
        return PromptSourcesClient(
            tokens, &network, AppConfig(env.lookup()), [] { return kFixedNowMs; }, limit);
    }

    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    AuthTokenStore tokens{secrets};
    QNetworkAccessManager network;
    FakeEnvironment env;
};

}  // namespace

TEST(PromptSourcesMultipart, IsOnePdfPartFramedByTheBoundary) {
    // CR LF and a NUL inside the PDF must pass untouched.
    const QByteArray pdf("%PDF-1.4\r\n\0\xff%%EOF", 17);
    const QByteArray expected =
        QByteArray(
            "------tarvexForm42\r\n"
            "Content-Disposition: form-data; name=\"file\"; filename=\"my cv.pdf\"\r\n"
            "Content-Type: application/pdf\r\n"
            "\r\n") +
        pdf + QByteArray("\r\n------tarvexForm42--\r\n");
    EXPECT_EQ(PromptSourcesClient::resumeMultipartBody(pdf, "my cv.pdf", "----tarvexForm42"),
              expected);
}

struct FileNameCase {
    QString name;
    QByteArray inBody;
};

class PromptSourcesFileName : public ::testing::TestWithParam<FileNameCase> {};

TEST_P(PromptSourcesFileName, GoesInAsUtf8WithoutEscaping) {
    const QByteArray body = PromptSourcesClient::resumeMultipartBody("%PDF", GetParam().name, "B");
    EXPECT_THAT(body.toStdString(),
                HasSubstr(("; filename=\"" + GetParam().inBody + "\"\r\n").toStdString()));
}

INSTANTIATE_TEST_SUITE_P(
    Table, PromptSourcesFileName,
    ::testing::Values(FileNameCase{QStringLiteral("my cv.pdf"), "my cv.pdf"},
                      FileNameCase{QStringLiteral("Резюме 2024.pdf"),
                                   "\xd0\xa0\xd0\xb5\xd0\xb7\xd1\x8e\xd0\xbc\xd0\xb5"
                                   " 2024.pdf"},
                      FileNameCase{QStringLiteral("a\"b\\c.pdf"), "a\"b\\c.pdf"}),
    [](const auto& p) { return "case" + std::to_string(p.index); });

TEST(PromptSourcesBoundary, IsThePrefixAndTheMillisecondsInDecimal) {
    EXPECT_EQ(PromptSourcesClient::boundaryFor(0), "----tarvexForm0");
    EXPECT_EQ(PromptSourcesClient::boundaryFor(kFixedNowMs), "----tarvexForm1700000000123");
}

TEST_F(PromptSourcesFixture, TheResumeRequestGoesOutByteForByte) {
    ScriptedHttpPeer peer(okReply);
    pointAt(peer);
    storeToken("h.p.s");
    const QByteArray pdf("%PDF-1.4\nbody\r\n", 15);

    const HttpTextResponse response =
        await(client().extractResumeText(pdf, QStringLiteral("my cv.pdf")));

    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, R"({"extracted_text":"ok"})");
    ASSERT_EQ(peer.requests().size(), 1u);
    const HttpRequestRecord request = peer.requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/v1/resume/extract_pdf_text?x=1");
    EXPECT_EQ(request.headers.value("content-type"),
              "multipart/form-data; boundary=----tarvexForm1700000000123");
    EXPECT_EQ(request.headers.value("authorization"), "Bearer h.p.s");
    EXPECT_EQ(request.body,
              "------tarvexForm1700000000123\r\n"
              "Content-Disposition: form-data; name=\"file\"; filename=\"my cv.pdf\"\r\n"
              "Content-Type: application/pdf\r\n"
              "\r\n"
              "%PDF-1.4\nbody\r\n"
              "\r\n"
              "------tarvexForm1700000000123--\r\n");
}

TEST_F(PromptSourcesFixture, TheJobRequestCarriesTheTrimmedAddressAsJson) {
    ScriptedHttpPeer peer(okReply);
    pointAt(peer);
    storeToken("h.p.s");

    const HttpTextResponse response = await(
        client().extractJobText(QStringLiteral("  https://jobs.example/вакансия?id=7&x=\"1\"\n")));

    EXPECT_EQ(response.status, 200);
    ASSERT_EQ(peer.requests().size(), 1u);
    const HttpRequestRecord request = peer.requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/v1/job/extract_text?x=1");
    EXPECT_EQ(request.headers.value("content-type"), "application/json");
    EXPECT_EQ(request.headers.value("authorization"), "Bearer h.p.s");
    EXPECT_EQ(request.body,
              "{\"url\":\"https://jobs.example/"
              "\xd0\xb2\xd0\xb0\xd0\xba\xd0\xb0\xd0\xbd\xd1\x81\xd0\xb8\xd1\x8f"
              "?id=7&x=\\\"1\\\"\"}");
}

TEST_F(PromptSourcesFixture, EachResumeUploadTakesItsBoundaryFromTheClockAtThatMoment) {
    ScriptedHttpPeer peer(okReply);
    pointAt(peer);
    qint64 now = 1000;
    PromptSourcesClient ticking(tokens, &network, AppConfig(env.lookup()),
                                [&now] { return now++; });

    await(ticking.extractResumeText("%PDF", "a.pdf"));
    await(ticking.extractResumeText("%PDF", "a.pdf"));

    ASSERT_EQ(peer.requests().size(), 2u);
    EXPECT_EQ(peer.requests()[0].headers.value("content-type"),
              "multipart/form-data; boundary=----tarvexForm1000");
    EXPECT_EQ(peer.requests()[1].headers.value("content-type"),
              "multipart/form-data; boundary=----tarvexForm1001");
    EXPECT_TRUE(peer.requests()[1].body.startsWith("------tarvexForm1001\r\n"));
    EXPECT_TRUE(peer.requests()[1].body.endsWith("\r\n------tarvexForm1001--\r\n"));
}

struct TokenCase {
    const char* name;
    std::optional<QString> stored;
    std::optional<QByteArray> header;  // nothing: no "authorization" header at all
};

void PrintTo(const TokenCase& c, std::ostream* os) {
    *os << c.name;
}

class PromptSourcesToken : public PromptSourcesFixture,
                           public ::testing::WithParamInterface<TokenCase> {};

TEST_P(PromptSourcesToken, DecidesTheAuthorizationHeaderOfBothRequests) {
    ScriptedHttpPeer peer(okReply);
    pointAt(peer);
    if (GetParam().stored) secrets->values.insert(AuthTokenStore::kTokenKey, *GetParam().stored);
    await(tokens.init());

    await(client().extractResumeText("%PDF", "cv.pdf"));
    await(client().extractJobText("https://jobs.example/1"));

    ASSERT_EQ(peer.requests().size(), 2u);
    for (const HttpRequestRecord& request : peer.requests()) {
        SCOPED_TRACE(request.path.toStdString());
        EXPECT_EQ(request.headers.contains("authorization"), GetParam().header.has_value());
        EXPECT_EQ(request.headers.value("authorization"), GetParam().header.value_or(""));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, PromptSourcesToken,
    ::testing::Values(TokenCase{"nothingStored", std::nullopt, std::nullopt},
                      TokenCase{"notTokenShaped", QStringLiteral("opaque"), std::nullopt},
                      TokenCase{"fourParts", QStringLiteral("a.b.c.d"), std::nullopt},
                      TokenCase{"signed", QStringLiteral("  x.y.z "), QByteArray("Bearer x.y.z")},
                      TokenCase{"twoParts", QStringLiteral("x.y"), QByteArray("Bearer x.y")}),
    [](const auto& p) { return std::string(p.param.name); });

struct ReplyCase {
    const char* name;
    HttpReplyScript reply;
    int status;
    QString body;
};

void PrintTo(const ReplyCase& c, std::ostream* os) {
    *os << c.name;
}

class PromptSourcesReply : public PromptSourcesFixture,
                           public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(PromptSourcesReply, IsReturnedAsItCameWithoutThrowing) {
    ScriptedHttpPeer peer([reply = GetParam().reply](const HttpRequestRecord&) { return reply; });
    pointAt(peer);

    const HttpTextResponse resume = await(client().extractResumeText("%PDF", "cv.pdf"));
    const HttpTextResponse job = await(client().extractJobText("https://jobs.example/1"));

    EXPECT_EQ(resume.status, GetParam().status);
    EXPECT_EQ(resume.body, GetParam().body);
    EXPECT_EQ(job.status, GetParam().status);
    EXPECT_EQ(job.body, GetParam().body);
    // One request each: nothing is retried or followed.
    EXPECT_EQ(peer.requests().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PromptSourcesReply,
    ::testing::Values(
        ReplyCase{"serverErrorWithLongBody",
                  {500, "text/plain", QByteArray(1000, 'e'), false},
                  500,
                  QString(1000, QLatin1Char('e'))},
        ReplyCase{"okButNotJson",
                  {200, "text/html", "<html>nope</html>", false},
                  200,
                  QStringLiteral("<html>nope</html>")},
        ReplyCase{"unauthorizedEmpty", {401, "text/plain", "", false}, 401, QString()},
        ReplyCase{
            "utf8Text",
            {200, "application/json",
             "{\"extracted_text\":\"\xd0\xa0\xd0\xb5\xd0\xb7\xd1\x8e\xd0\xbc\xd0\xb5\"}", false},
            200,
            QStringLiteral("{\"extracted_text\":\"Резюме\"}")},
        // The peer writes its content type raw, so a Location header can ride along. The
        // redirect must come back as it is: following it would carry the token elsewhere.
        ReplyCase{"redirectNotFollowed",
                  {302, "text/plain\r\nLocation: http://127.0.0.1:9/elsewhere", "moved", false},
                  302,
                  QStringLiteral("moved")}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(PromptSourcesFixture, AnAnswerCutOffMidBodyThrowsInsteadOfPassingForWhole) {
    // Promises 100 bytes, sends a few, hangs up.
    QTcpServer cutter;
    ASSERT_TRUE(cutter.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&cutter, &QTcpServer::newConnection, [&cutter] {
        QTcpSocket* socket = cutter.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, [socket] {
            socket->readAll();
            socket->write(
                "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                "Content-Length: 100\r\n\r\n{\"extracted_text\":\"Jane");
            socket->disconnectFromHost();
        });
    });
    const QByteArray url = "http://127.0.0.1:" + QByteArray::number(cutter.serverPort());
    env.set("TARVEX_API_URL", QString::fromLatin1(url));

    EXPECT_THROW(await(client().extractResumeText("%PDF", "cv.pdf")), std::runtime_error);
    EXPECT_THROW(await(client().extractJobText("https://jobs.example/1")), std::runtime_error);
}

// A reply larger than any extracted text could be is dropped, whether it announces its length
// or streams without one.
TEST_F(PromptSourcesFixture, AReplyOverTheLimitIsDroppedWithAReadableError) {
    for (const bool announced : {true, false}) {
        QTcpServer flood;
        ASSERT_TRUE(flood.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&flood, &QTcpServer::newConnection, [&flood, announced] {
            QTcpSocket* socket = flood.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, [socket, announced] {
                socket->readAll();
                if (socket->property("answered").toBool()) return;
                socket->setProperty("answered", true);
                const QByteArray body(6 * 1024 * 1024, 'x');
                QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
                head += announced ? "Content-Length: " + QByteArray::number(body.size()) + "\r\n"
                                  : QByteArray("Connection: close\r\n");
                socket->write(head + "\r\n" + body);
                if (!announced) socket->disconnectFromHost();
            });
        });
        env.set("TARVEX_API_URL", QStringLiteral("http://127.0.0.1:%1").arg(flood.serverPort()));
        try {
            await(client().extractJobText("https://jobs.example/1"));
            ADD_FAILURE() << "a 6 MiB reply must not pass (announced: " << announced << ")";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "the server's reply is too large") << announced;
        }
    }
}

TEST_F(PromptSourcesFixture, AClosedPortThrowsAReadableError) {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const QByteArray url = "http://127.0.0.1:" + QByteArray::number(probe.serverPort());
    probe.close();
    env.set("TARVEX_API_URL", QString::fromLatin1(url));

    for (const bool resume : {true, false}) {
        SCOPED_TRACE(resume ? "resume" : "job");
        try {
            if (resume)
                await(client().extractResumeText("%PDF", "cv.pdf"));
            else
                await(client().extractJobText("https://jobs.example/1"));
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_THAT(QString::fromUtf8(e.what()).toLower().toStdString(), HasSubstr("refused"));
        }
    }
}

TEST_F(PromptSourcesFixture, APeerThatAcceptsButIsSlowToAnswerIsNotCutOff) {
    auto peer = std::make_unique<ScriptedHttpPeer>([](const HttpRequestRecord&) {
        return HttpReplyScript{200, "", "", true};
    });
    pointAt(*peer);
    PromptSourcesClient shortLimit = client(std::chrono::milliseconds(200));

    Outcome outcome;
    auto running = track(shortLimit.extractJobText("https://jobs.example/1"), &outcome);
    ASSERT_TRUE(runUntil([&] { return !peer->requests().empty(); }));
    pumpFor(std::chrono::milliseconds(600));  // three times the connect limit
    EXPECT_FALSE(outcome.done()) << "the connect limit cut off a request that was connected";

    peer.reset();  // the server goes away without answering
    ASSERT_TRUE(runUntil([&] { return outcome.done(); }));
    ASSERT_TRUE(outcome.error);
    EXPECT_THAT(messageOf(outcome.error), Not(HasSubstr("timed out")));
}

#ifdef Q_OS_LINUX

namespace {

// A loopback listener whose accept queue is kept full and never drained: the kernel drops
// further connection attempts, so a client's connection is never established.
class NeverAcceptingListener {
public:
    NeverAcceptingListener() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 0) != 0)
            return;
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // Fill the queue until an attempt stalls; that one stays pending like the client will.
        for (int i = 0; i < 8 && !full_; ++i) {
            const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            fillers_.push_back(filler);
            ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
            pollfd watch{filler, POLLOUT, 0};
            full_ = ::poll(&watch, 1, 300) == 0;
        }
    }
    ~NeverAcceptingListener() {
        for (const int filler : fillers_) ::close(filler);
        ::close(listener_);
    }
    bool full() const { return full_; }
    quint16 port() const { return port_; }

private:
    int listener_ = -1;
    quint16 port_ = 0;
    bool full_ = false;
    std::vector<int> fillers_;
};

}  // namespace

TEST_F(PromptSourcesFixture, APeerThatNeverConnectsTimesOut) {
    NeverAcceptingListener listener;
    ASSERT_TRUE(listener.full()) << "could not fill the accept queue of a loopback listener";
    const QByteArray url = "http://127.0.0.1:" + QByteArray::number(listener.port());
    env.set("TARVEX_API_URL", QString::fromLatin1(url));
    PromptSourcesClient shortLimit = client(std::chrono::milliseconds(200));

    for (const bool resume : {true, false}) {
        SCOPED_TRACE(resume ? "resume" : "job");
        Outcome outcome;
        auto running = track(resume ? shortLimit.extractResumeText("%PDF", "cv.pdf")
                                    : shortLimit.extractJobText("https://jobs.example/1"),
                             &outcome);
        ASSERT_TRUE(runUntil([&] { return outcome.done(); }));
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(messageOf(outcome.error),
                  "connection to 127.0.0.1:" + std::to_string(listener.port()) +
                      " timed out after 0.2 s");
    }
}

#endif
