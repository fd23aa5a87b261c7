#include "server/documents/job_page_fetcher.h"
#include "tests/support/await.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QHostInfo>
#include <QPointer>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace tarvex::server;
using tarvex::test::await;

namespace {

QByteArray response(int status, const QByteArray& contentType, const QByteArray& body,
                    const QByteArray& extraHeaders = {}, bool withLength = true) {
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + " Status\r\nConnection: close\r\n";
    if (!contentType.isEmpty()) out += "Content-Type: " + contentType + "\r\n";
    if (withLength) out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    return out + extraHeaders + "\r\n" + body;
}

QByteArray redirect(int status, const QByteArray& location) {
    return response(status, "text/html", "<p>moved</p>", "Location: " + location + "\r\n");
}

// Answers each request path with a canned response on 127.0.0.1 and records what it was asked.
// A path without an answer gets no response at all (the connection stays open). Given a
// QSslServer, it speaks https.
class CannedHttpServer {
public:
    explicit CannedHttpServer(std::unique_ptr<QTcpServer> server = std::make_unique<QTcpServer>())
        : server_(std::move(server)) {
        server_->listen(QHostAddress::LocalHost);
        QObject::connect(server_.get(), &QTcpServer::pendingConnectionAvailable, [this] {
            while (QTcpSocket* socket = server_->nextPendingConnection()) {
                ++connections;
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [this, socket] { onRead(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    quint16 port() const { return server_->serverPort(); }
    QByteArray base() const { return "http://127.0.0.1:" + QByteArray::number(port()); }
    QUrl url(const QByteArray& path) const { return QUrl(QString::fromLatin1(base() + path)); }

    std::map<QByteArray, QByteArray> answers;
    QList<QByteArray> paths;        // requested paths, in order
    QList<QByteArray> hostHeaders;  // their Host headers
    int connections = 0;

private:
    void onRead(QTcpSocket* socket) {
        QByteArray& head = pending_[socket];
        head += socket->readAll();
        const qsizetype end = head.indexOf("\r\n\r\n");
        if (end < 0) return;
        const QList<QByteArray> lines = head.first(end).split('\n');
        const QList<QByteArray> requestLine = lines.front().trimmed().split(' ');
        const QByteArray path = requestLine.value(1);
        paths << path;
        for (const QByteArray& line : lines)
            if (line.toLower().startsWith("host:")) hostHeaders << line.mid(5).trimmed();
        pending_.erase(socket);
        const auto answer = answers.find(path);
        if (answer == answers.end()) return;  // stall
        socket->write(answer->second);
        socket->disconnectFromHost();
    }

    std::unique_ptr<QTcpServer> server_;
    std::map<QTcpSocket*, QByteArray> pending_;
};

FetchResult fetch(const QUrl& url, FetchPolicy policy = FetchPolicy::AllowPrivate,
                  std::chrono::milliseconds timeout = std::chrono::seconds(10),
                  JobPageFetcher::Resolver resolver = {}) {
    JobPageFetcher fetcher(policy, timeout);
    if (resolver) fetcher.setResolver(std::move(resolver));
    return await(fetcher.fetch(url));
}

// Names that exist only for the test; a real lookup of them would fail.
JobPageFetcher::Resolver fixedNames(std::map<QString, QList<QHostAddress>> table) {
    return [table = std::move(table)](const QString& host) {
        const auto found = table.find(host);
        return found == table.end() ? QList<QHostAddress>() : found->second;
    };
}

const QByteArray kJobPage =
    "<!doctype html><html><head><title>Job</title><style>body{font:x}</style>"
    "<script>window.tracking = '<b>x</b>';</script></head><body>"
    "<h1>Senior C++ Engineer</h1><p>Build Qt apps &amp; servers &mdash; remote.</p>"
    "<ul><li>C++20</li><li>Qt&nbsp;6</li></ul><script>alert('apply')</script></body></html>";
const std::string kJobText =
    "Senior C++ Engineer\n\nBuild Qt apps & servers \u2014 remote.\n\n- C++20\n- Qt 6";

TEST(JobPageFetcher, FetchesAnHtmlPageAsText) {
    CannedHttpServer server;
    server.answers["/job?id=7"] = response(200, "text/html; charset=utf-8", kJobPage);
    const FetchResult result = fetch(server.url("/job?id=7#apply"));
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.text.toStdString(), kJobText);
    EXPECT_EQ(result.httpStatus, 200);
    EXPECT_TRUE(result.error.isEmpty());
    EXPECT_EQ(server.paths, QList<QByteArray>{"/job?id=7"});
    EXPECT_EQ(server.hostHeaders,
              QList<QByteArray>{"127.0.0.1:" + QByteArray::number(server.port())});
}

TEST(JobPageFetcher, ConnectsToTheCheckedAddressButSendsTheNameAsHost) {
    const QList<QHostAddress> local = QHostInfo::fromName(QStringLiteral("localhost")).addresses();
    if (!local.contains(QHostAddress(QHostAddress::LocalHost)))
        GTEST_SKIP() << "localhost does not resolve to 127.0.0.1 here";
    CannedHttpServer server;
    server.answers["/job"] = response(200, "text/html", kJobPage);
    const QByteArray authority = "localhost:" + QByteArray::number(server.port());
    const FetchResult result = fetch(QUrl(QString::fromLatin1("http://" + authority + "/job")));
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.text.toStdString(), kJobText);
    EXPECT_EQ(server.hostHeaders, QList<QByteArray>{authority});

    // The same name is refused when only public addresses may be fetched.
    const FetchResult refused =
        fetch(QUrl(QString::fromLatin1("http://" + authority + "/job")), FetchPolicy::PublicOnly);
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.error.contains(QLatin1String("not a public address")))
        << refused.error.toStdString();
    EXPECT_EQ(server.connections, 1);
}

TEST(JobPageFetcher, BuildsRequestsPinnedToTheCheckedAddress) {
    struct Case {
        const char* url;
        const char* address;
        const char* target;
        QByteArray host;
        const char* verifyName;
    };
    const std::vector<Case> cases = {
        {"http://jobs.example/a/b?c=d#frag", "93.184.216.34", "http://93.184.216.34/a/b?c=d",
         "jobs.example", ""},
        {"http://jobs.example:8080/", "93.184.216.34", "http://93.184.216.34:8080/",
         "jobs.example:8080", ""},
        {"https://jobs.example/x", "2606:2800:220:1::1", "https://[2606:2800:220:1::1]/x",
         "jobs.example", "jobs.example"},
        {"HTTPS://b\u00fccher.example:8443/", "93.184.216.34", "https://93.184.216.34:8443/",
         "xn--bcher-kva.example:8443", "xn--bcher-kva.example"},
        {"http://[2606:2800:220:1::1]:81/", "2606:2800:220:1::1", "http://[2606:2800:220:1::1]:81/",
         "[2606:2800:220:1::1]:81", ""},
    };
    for (const Case& c : cases) {
        const QNetworkRequest request = jobPageRequest(
            QUrl(QString::fromUtf8(c.url)), QHostAddress(QString::fromLatin1(c.address)));
        EXPECT_EQ(request.url().toString().toStdString(), c.target) << c.url;
        EXPECT_EQ(request.rawHeader("Host"), c.host) << c.url;
        EXPECT_EQ(request.peerVerifyName().toStdString(), c.verifyName) << c.url;
        EXPECT_EQ(request.attribute(QNetworkRequest::RedirectPolicyAttribute).toInt(),
                  int(QNetworkRequest::ManualRedirectPolicy))
            << c.url;
        EXPECT_FALSE(request.attribute(QNetworkRequest::Http2AllowedAttribute, true).toBool())
            << c.url;
    }
}

TEST(JobPageFetcher, ConnectsOnlyToAddressesItChecked) {
    CannedHttpServer server;
    server.answers["/job"] = response(200, "text/html", kJobPage);
    server.answers["/go"] =
        redirect(302, "http://jobs.example:" + QByteArray::number(server.port()) + "/job");
    const QString port = QString::number(server.port());
    const auto at = [&port](const char* host, const char* path) {
        return QUrl(
            QStringLiteral("http://%1:%2%3").arg(QLatin1String(host), port, QLatin1String(path)));
    };
    const JobPageFetcher::Resolver names = fixedNames({
        {QStringLiteral("jobs.example"), {QHostAddress(QStringLiteral("127.0.0.1"))}},
        // Reachable over IPv4; nothing listens on ::1, so only the IPv4 address can work.
        {QStringLiteral("dual.example"),
         {QHostAddress(QStringLiteral("::1")), QHostAddress(QStringLiteral("127.0.0.1"))}},
        {QStringLiteral("mixed.example"),
         {QHostAddress(QStringLiteral("8.8.8.8")), QHostAddress(QStringLiteral("127.0.0.1"))}},
        {QStringLiteral("mapped.example"),
         {QHostAddress(QStringLiteral("8.8.8.8")),
          QHostAddress(QStringLiteral("::ffff:10.0.0.1"))}},
        {QStringLiteral("zero.example"), {QHostAddress(QStringLiteral("0.0.0.0"))}},
    });

    // These names exist only in the table, so the requests can only have gone to the addresses
    // the fetcher looked up and checked, with the name kept for the server.
    const FetchResult direct = fetch(at("jobs.example", "/job"), FetchPolicy::AllowPrivate,
                                     std::chrono::seconds(10), names);
    ASSERT_TRUE(direct.ok) << direct.error.toStdString();
    EXPECT_EQ(direct.text.toStdString(), kJobText);
    const FetchResult dual = fetch(at("dual.example", "/job"), FetchPolicy::AllowPrivate,
                                   std::chrono::seconds(10), names);
    EXPECT_TRUE(dual.ok) << dual.error.toStdString();
    const FetchResult redirected =
        fetch(server.url("/go"), FetchPolicy::AllowPrivate, std::chrono::seconds(10), names);
    EXPECT_TRUE(redirected.ok) << redirected.error.toStdString();
    EXPECT_EQ(
        server.hostHeaders,
        (QList<QByteArray>{"jobs.example:" + port.toLatin1(), "dual.example:" + port.toLatin1(),
                           "127.0.0.1:" + port.toLatin1(), "jobs.example:" + port.toLatin1()}));
    const int connections = server.connections;

    struct Refusal {
        const char* host;
        FetchPolicy policy;
        const char* errorContains;
    };
    const std::vector<Refusal> refusals = {
        {"jobs.example", FetchPolicy::PublicOnly, "not a public address"},
        {"mixed.example", FetchPolicy::PublicOnly, "not a public address"},
        {"mapped.example", FetchPolicy::PublicOnly, "not a public address"},
        {"zero.example", FetchPolicy::AllowPrivate, "not a public address"},
        {"unknown.example", FetchPolicy::AllowPrivate, "was not found"},
    };
    for (const Refusal& r : refusals) {
        const FetchResult result =
            fetch(at(r.host, "/job"), r.policy, std::chrono::seconds(10), names);
        EXPECT_FALSE(result.ok) << r.host;
        EXPECT_TRUE(result.error.contains(QLatin1String(r.errorContains)))
            << r.host << ": " << result.error.toStdString();
    }
    EXPECT_EQ(server.connections, connections);
}

TEST(JobPageFetcher, VerifiesHttpsAgainstTheNameNotTheAddress) {
    // A certificate for jobs.example only: accepted only if the check uses the name although the
    // connection goes to 127.0.0.1.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                   "/CN=jobs.example", "-addext", "subjectAltName=DNS:jobs.example", "-keyout",
                   dir.filePath("key.pem"), "-out", dir.filePath("cert.pem")});
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit ||
        openssl.exitCode() != 0)
        GTEST_SKIP() << "openssl cannot make a test certificate here";
    QFile certFile(dir.filePath("cert.pem"));
    QFile keyFile(dir.filePath("key.pem"));
    ASSERT_TRUE(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
    const QSslCertificate cert(certFile.readAll());
    const QSslKey key(keyFile.readAll(), QSsl::Rsa);
    ASSERT_FALSE(cert.isNull());
    ASSERT_FALSE(key.isNull());

    auto tls = std::make_unique<QSslServer>();
    QSslConfiguration serverConfig = QSslConfiguration::defaultConfiguration();
    serverConfig.setLocalCertificate(cert);
    serverConfig.setPrivateKey(key);
    tls->setSslConfiguration(serverConfig);
    CannedHttpServer server(std::move(tls));
    server.answers["/job"] = response(200, "text/html", kJobPage);

    // Trust the test certificate, for this test only.
    const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = saved;
    trusting.addCaCertificate(cert);
    QSslConfiguration::setDefaultConfiguration(trusting);
    struct Restore {
        QSslConfiguration config;
        ~Restore() { QSslConfiguration::setDefaultConfiguration(config); }
    } restore{saved};

    const QString port = QString::number(server.port());
    const JobPageFetcher::Resolver names = fixedNames({
        {QStringLiteral("jobs.example"), {QHostAddress(QStringLiteral("127.0.0.1"))}},
        {QStringLiteral("other.example"), {QHostAddress(QStringLiteral("127.0.0.1"))}},
    });
    const FetchResult ok = fetch(QUrl(QStringLiteral("https://jobs.example:%1/job").arg(port)),
                                 FetchPolicy::AllowPrivate, std::chrono::seconds(10), names);
    ASSERT_TRUE(ok.ok) << ok.error.toStdString();
    EXPECT_EQ(ok.text.toStdString(), kJobText);
    EXPECT_EQ(server.hostHeaders, QList<QByteArray>{"jobs.example:" + port.toLatin1()});

    // The same server under a name its certificate does not carry is refused.
    const FetchResult wrongName =
        fetch(QUrl(QStringLiteral("https://other.example:%1/job").arg(port)),
              FetchPolicy::AllowPrivate, std::chrono::seconds(10), names);
    EXPECT_FALSE(wrongName.ok);
    EXPECT_EQ(server.paths.size(), 1);
}

TEST(JobPageFetcher, RefusesBeforeConnecting) {
    CannedHttpServer server;
    server.answers["/job"] = response(200, "text/html", kJobPage);
    const QByteArray port = QByteArray::number(server.port());
    struct Case {
        QByteArray url;
        FetchPolicy policy;
        const char* errorContains;
    };
    const std::vector<Case> cases = {
        {server.base() + "/job", FetchPolicy::PublicOnly, "not a public address"},
        {"http://[::1]:" + port + "/job", FetchPolicy::PublicOnly, "not a public address"},
        {"http://127.1:" + port + "/job", FetchPolicy::PublicOnly, "not a public address"},
        {"http://0.0.0.0:" + port + "/job", FetchPolicy::AllowPrivate, "not a public address"},
        {"ftp://127.0.0.1:" + port + "/job", FetchPolicy::AllowPrivate, "http and https"},
        {"file:///etc/passwd", FetchPolicy::AllowPrivate, "http and https"},
        {"javascript:alert(1)", FetchPolicy::AllowPrivate, "http and https"},
        {"http:///job", FetchPolicy::AllowPrivate, "no host"},
        {"", FetchPolicy::AllowPrivate, "not a valid URL"},
    };
    for (const Case& c : cases) {
        const FetchResult result = fetch(QUrl(QString::fromLatin1(c.url)), c.policy);
        EXPECT_FALSE(result.ok) << c.url.toStdString();
        EXPECT_TRUE(result.text.isEmpty()) << c.url.toStdString();
        EXPECT_TRUE(result.error.contains(QLatin1String(c.errorContains)))
            << c.url.toStdString() << ": " << result.error.toStdString();
    }
    EXPECT_EQ(server.connections, 0);
}

TEST(JobPageFetcher, FollowsRedirectsUpToTheLimit) {
    CannedHttpServer server;
    // Relative, absolute and path-relative locations, through every redirect status.
    server.answers["/a/r1"] = redirect(301, "/a/r2");
    server.answers["/a/r2"] = redirect(302, server.base() + "/a/r3");
    server.answers["/a/r3"] = redirect(303, "r4");
    server.answers["/a/r4"] =
        redirect(307, "//127.0.0.1:" + QByteArray::number(server.port()) + "/r5");
    server.answers["/r5"] = redirect(308, "/job");
    server.answers["/job"] = response(200, "text/html", kJobPage);
    server.answers["/one-more"] = redirect(302, "/a/r1");

    const FetchResult five = fetch(server.url("/a/r1"));
    ASSERT_TRUE(five.ok) << five.error.toStdString();
    EXPECT_EQ(five.text.toStdString(), kJobText);
    EXPECT_EQ(five.httpStatus, 200);
    EXPECT_EQ(server.paths, (QList<QByteArray>{"/a/r1", "/a/r2", "/a/r3", "/a/r4", "/r5", "/job"}));

    server.paths.clear();
    const FetchResult six = fetch(server.url("/one-more"));
    EXPECT_FALSE(six.ok);
    EXPECT_TRUE(six.error.contains(QLatin1String("too many"))) << six.error.toStdString();
    EXPECT_EQ(six.httpStatus, 308);
    EXPECT_EQ(server.paths.size(), 6);  // the sixth redirect is not followed
}

TEST(JobPageFetcher, ChecksEveryRedirectTarget) {
    CannedHttpServer server;
    const QByteArray port = QByteArray::number(server.port());
    server.answers["/job"] = response(200, "text/html", kJobPage);
    struct Case {
        QByteArray location;
        const char* errorContains;
    };
    const std::vector<Case> cases = {
        {"http://0.0.0.0:" + port + "/job", "not a public address"},
        {"http://[::]:" + port + "/job", "not a public address"},
        {"http://224.0.0.1:" + port + "/job", "not a public address"},
        {"ftp://127.0.0.1:" + port + "/job", "http and https"},
        {"file:///etc/passwd", "http and https"},
        {"", "invalid address"},
    };
    for (const Case& c : cases) {
        server.paths.clear();
        server.answers["/go"] = c.location.isEmpty() ? response(302, "text/html", "<p>nowhere</p>")
                                                     : redirect(302, c.location);
        const FetchResult result = fetch(server.url("/go"));
        EXPECT_FALSE(result.ok) << c.location.toStdString();
        EXPECT_EQ(result.httpStatus, 302) << c.location.toStdString();
        EXPECT_TRUE(result.error.contains(QLatin1String(c.errorContains)))
            << c.location.toStdString() << ": " << result.error.toStdString();
        EXPECT_EQ(server.paths, QList<QByteArray>{"/go"}) << c.location.toStdString();
    }
}

TEST(JobPageFetcher, EnforcesTheBodySizeLimit) {
    CannedHttpServer server;
    const QByteArray atLimit(kMaxPageBodyBytes, 'a');
    const QByteArray over = atLimit + 'a';
    server.answers["/at-limit"] = response(200, "text/plain", atLimit);
    server.answers["/declared"] = response(200, "text/plain", over);
    server.answers["/streamed"] = response(200, "text/html", "<p>" + over, {}, false);

    const FetchResult ok = fetch(server.url("/at-limit"));
    ASSERT_TRUE(ok.ok) << ok.error.toStdString();
    EXPECT_EQ(ok.text, QString(kMaxPageTextChars, u'a'));

    for (const char* path : {"/declared", "/streamed"}) {
        const FetchResult result = fetch(server.url(path));
        EXPECT_FALSE(result.ok) << path;
        EXPECT_TRUE(result.text.isEmpty()) << path;
        EXPECT_TRUE(result.error.contains(QLatin1String("larger than 2 MiB")))
            << path << ": " << result.error.toStdString();
        EXPECT_EQ(result.httpStatus, 200) << path;
    }
}

TEST(JobPageFetcher, GivesUpOnSlowServers) {
    CannedHttpServer server;  // "/silent" has no answer: the server never responds
    QTcpServer dripping;      // sends headers and part of the body, then nothing
    ASSERT_TRUE(dripping.listen(QHostAddress::LocalHost));
    QObject::connect(&dripping, &QTcpServer::newConnection, [&dripping] {
        QTcpSocket* socket = dripping.nextPendingConnection();
        socket->setParent(&dripping);
        socket->write(
            "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 1000\r\n\r\n<p>");
    });
    const QUrl urls[] = {
        server.url("/silent"),
        QUrl(QStringLiteral("http://127.0.0.1:%1/drip").arg(dripping.serverPort()))};
    for (const QUrl& url : urls) {
        const FetchResult result =
            fetch(url, FetchPolicy::AllowPrivate, std::chrono::milliseconds(300));
        EXPECT_FALSE(result.ok) << url.toString().toStdString();
        EXPECT_TRUE(result.error.contains(QLatin1String("too long")))
            << url.toString().toStdString() << ": " << result.error.toStdString();
    }
}

TEST(JobPageFetcher, AcceptsOnlyTextContent) {
    CannedHttpServer server;
    struct Case {
        QByteArray contentType;
        QByteArray body;
        bool ok;
        std::string textOrError;
    };
    const std::vector<Case> cases = {
        {"text/html", kJobPage, true, kJobText},
        {"application/xhtml+xml", "<html><body><p>x&amp;y</p></body></html>", true, "x&y"},
        {"text/plain; charset=utf-8", "  Line one\n\n  <b>two</b>  \n", true,
         "Line one\n\n  <b>two</b>"},
        {"TEXT/HTML; Charset=\"ISO-8859-1\"", "<p>caf\xe9 \x80</p>", true, "caf\u00e9 \u20ac"},
        {"text/html", "<meta charset='iso-8859-1'><p>na\xefve</p>", true, "na\u00efve"},
        {"text/html; charset=utf-8", "<p>caf\xc3\xa9</p>", true, "caf\u00e9"},
        {"text/html", "<script>render()</script><div id=app></div>", false, "JavaScript"},
        {"application/pdf", "%PDF-1.4", false, "not a web page (application/pdf)"},
        {"image/png", "\x89PNG", false, "not a web page (image/png)"},
        {"application/json", "{\"title\": \"Engineer\"}", false, "not a web page"},
        {"text/htmlx", "<p>x</p>", false, "not a web page"},
        {"", "<p>x</p>", false, "did not say"},
    };
    for (const Case& c : cases) {
        server.answers["/page"] = response(200, c.contentType, c.body);
        const FetchResult result = fetch(server.url("/page"));
        EXPECT_EQ(result.ok, c.ok)
            << c.contentType.toStdString() << ": " << result.error.toStdString();
        EXPECT_EQ(result.httpStatus, 200) << c.contentType.toStdString();
        if (c.ok) {
            EXPECT_EQ(result.text.toStdString(), c.textOrError) << c.contentType.toStdString();
        } else {
            EXPECT_TRUE(result.text.isEmpty()) << c.contentType.toStdString();
            EXPECT_NE(result.error.toStdString().find(c.textOrError), std::string::npos)
                << c.contentType.toStdString() << ": " << result.error.toStdString();
        }
    }
}

TEST(JobPageFetcher, ReportsHttpAndConnectionErrors) {
    CannedHttpServer server;
    server.answers["/gone"] = response(404, "text/html", "<p>Not found</p>");
    server.answers["/broken"] = response(500, "text/html", "<p>Oops</p>");
    server.answers["/not-modified"] = response(304, "", "");
    for (const auto& [path, status] :
         {std::pair{"/gone", 404}, std::pair{"/broken", 500}, std::pair{"/not-modified", 304}}) {
        const FetchResult result = fetch(server.url(path));
        EXPECT_FALSE(result.ok) << path;
        EXPECT_EQ(result.httpStatus, status) << path;
        EXPECT_TRUE(result.error.contains(QString::number(status))) << result.error.toStdString();
    }

    // A port nobody listens on: take one from a server and close it.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    const FetchResult refused = fetch(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)));
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.httpStatus, 0);
    EXPECT_TRUE(refused.error.contains(QLatin1String("could not be loaded")))
        << refused.error.toStdString();
}

TEST(JobPageFetcher, FetchesRunConcurrentlyAndOutliveTheFetcher) {
    CannedHttpServer server;
    server.answers["/job"] = response(200, "text/html", kJobPage);
    auto fetcher = std::make_unique<JobPageFetcher>(FetchPolicy::AllowPrivate);
    QCoro::Task<FetchResult> first = fetcher->fetch(server.url("/job"));
    QCoro::Task<FetchResult> second = fetcher->fetch(server.url("/job"));
    fetcher.reset();
    const FetchResult a = await(std::move(first));
    const FetchResult b = await(std::move(second));
    EXPECT_TRUE(a.ok) << a.error.toStdString();
    EXPECT_TRUE(b.ok) << b.error.toStdString();
    EXPECT_EQ(a.text.toStdString(), kJobText);
    EXPECT_EQ(server.paths.size(), 2);
}

}  // namespace
