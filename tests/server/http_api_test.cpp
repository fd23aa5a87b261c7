#include "server/http/http_api.h"
#include "server/auth/token_signer.h"
#include "server/http/assistant_server.h"
#include "tests/support/await.h"
#include "tests/support/test_pdf.h"

#include <gtest/gtest.h>

#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>

#include <nlohmann/json.hpp>

using namespace tarvex::server;
using tarvex::test::runUntil;

namespace {

// Serves one fixed HTML page on 127.0.0.1 for any request.
struct JobPageHost {
    QTcpServer server;
    JobPageHost() {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            QTcpSocket* s = server.nextPendingConnection();
            QObject::connect(s, &QTcpSocket::readyRead, [s] {
                s->readAll();
                const QByteArray body =
                    "<html><head><style>p{color:red}</style><script>steal()</script></head><body>"
                    "<h1>Senior C++ Engineer</h1><ul><li>Qt &amp; audio</li><li>Remote</li></ul>"
                    "</body></html>";
                s->write(
                    "HTTP/1.1 200 OK\r\nContent-Type: text/html; "
                    "charset=utf-8\r\nContent-Length: " +
                    QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                s->disconnectFromHost();
            });
        });
    }
    QString url() const {
        return QStringLiteral("http://127.0.0.1:%1/jobs/42").arg(server.serverPort());
    }
};

// What an endpoint answered: a JSON text, or a refusal in plain text.
struct Reply {
    int status = 0;
    QByteArray contentType;
    QByteArray body;
    nlohmann::json json() const {
        return nlohmann::json::parse(body.toStdString(), nullptr, false);
    }
    std::string text() const { return body.toStdString(); }
};

struct ApiFixture : ::testing::Test {
    void start(FetchPolicy policy) {
        api = std::make_unique<HttpApi>(policy, nullptr);
        server =
            std::make_unique<AssistantServer>([this](const QString& t) { return signer.verify(t); },
                                              SessionServices{}, SignInServices{}, api.get());
        port = server->listen(QHostAddress::LocalHost, 0);
        ASSERT_NE(port, 0);
    }
    QNetworkRequest request(const QString& path) {
        QNetworkRequest r(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path)));
        r.setRawHeader("authorization", "Bearer " + signer.issue("ana").toLatin1());
        return r;
    }
    Reply finish(QNetworkReply* reply) {
        EXPECT_TRUE(runUntil([&] { return reply->isFinished(); }));
        Reply r{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(), reply->readAll()};
        reply->deleteLater();
        return r;
    }
    Reply uploadResume(const QByteArray& bytes, const char* partName = "file") {
        auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"%1\"; filename=\"cv.pdf\"").arg(partName));
        part.setHeader(QNetworkRequest::ContentTypeHeader, "application/pdf");
        part.setBody(bytes);
        multipart->append(part);
        QNetworkReply* reply = http.post(request("/v1/resume/extract_pdf_text"), multipart);
        multipart->setParent(reply);
        return finish(reply);
    }
    Reply askForJob(const QByteArray& json) {
        QNetworkRequest r = request("/v1/job/extract_text");
        r.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        return finish(http.post(r, json));
    }

    TokenSigner signer{QByteArray(32, 's')};
    std::unique_ptr<HttpApi> api;
    std::unique_ptr<AssistantServer> server;
    quint16 port = 0;
    QNetworkAccessManager http;
};

}  // namespace

TEST_F(ApiFixture, AResumePdfComesBackAsItsText) {
    start(FetchPolicy::PublicOnly);
    const Reply reply =
        uploadResume(tarvex::test::makePdf({{"Jane Doe", "Led the Kafka migration"}}));
    EXPECT_EQ(reply.status, 200) << reply.text();
    EXPECT_EQ(reply.contentType, "application/json");
    const std::string text = reply.json().value("extracted_text", "");
    EXPECT_NE(text.find("Jane Doe"), std::string::npos) << text;
    EXPECT_NE(text.find("Kafka migration"), std::string::npos) << text;
}

// A client may show a refusal's body to its user as it stands: it is the sentence alone.
TEST_F(ApiFixture, BadResumeUploadsAreRefusedWithAReadableSentence) {
    start(FetchPolicy::PublicOnly);
    const Reply notPdf = uploadResume("just some text, not a PDF");
    EXPECT_EQ(notPdf.status, 422);
    EXPECT_EQ(notPdf.text(), "The uploaded file is not a PDF.");
    const Reply wrongPart = uploadResume(tarvex::test::makePdf({{"x"}}), "document");
    EXPECT_EQ(wrongPart.status, 400);
    EXPECT_EQ(wrongPart.text(), "The upload has no part named \"file\".");
    const Reply big = uploadResume(QByteArray("%PDF-1.4\n") + QByteArray(13 * 1024 * 1024, 'x'));
    EXPECT_EQ(big.status, 413);
    EXPECT_EQ(big.text(), "The file is larger than 12 MiB.");
    for (const Reply& r : {notPdf, wrongPart, big})
        EXPECT_EQ(r.contentType, "text/plain; charset=utf-8") << r.status;
}

TEST_F(ApiFixture, AJobPageComesBackAsTextWithoutMarkup) {
    start(FetchPolicy::AllowPrivate);  // the test's page lives on loopback
    JobPageHost host;
    const Reply reply = askForJob(
        QByteArray::fromStdString(nlohmann::json{{"url", host.url().toStdString()}}.dump()));
    ASSERT_EQ(reply.status, 200) << reply.text();
    const std::string text = reply.json().value("extracted_text", "");
    EXPECT_NE(text.find("Senior C++ Engineer"), std::string::npos) << text;
    EXPECT_NE(text.find("Qt & audio"), std::string::npos) << text;
    EXPECT_EQ(text.find("<"), std::string::npos) << text;
    EXPECT_EQ(text.find("steal"), std::string::npos) << text;
}

TEST_F(ApiFixture, ThePublicFetcherRefusesLoopbackAndBadRequests) {
    start(FetchPolicy::PublicOnly);
    JobPageHost host;
    const Reply refused = askForJob(
        QByteArray::fromStdString(nlohmann::json{{"url", host.url().toStdString()}}.dump()));
    EXPECT_EQ(refused.status, 502);
    EXPECT_EQ(refused.contentType, "text/plain; charset=utf-8");
    EXPECT_EQ(refused.text().rfind("The job page's host 127.0.0.1 is not a public address", 0), 0u)
        << refused.text();
    const Reply notJson = askForJob("not json");
    EXPECT_EQ(notJson.status, 400);
    EXPECT_EQ(notJson.text(), "Send {\"url\": \"https://…\"} with the posting's address.");
    // Nested past the limit, however good the rest: refused unparsed (a fetch would end in 502),
    // and the server goes on.
    const QByteArray deep = QByteArray(100'000, '[') + QByteArray(100'000, ']');
    EXPECT_EQ(askForJob(R"({"url":")" + host.url().toUtf8() + R"(","x":)" + deep + "}").status,
              400);
    EXPECT_EQ(askForJob(R"({"address":"https://example.org"})").status, 400);
}
