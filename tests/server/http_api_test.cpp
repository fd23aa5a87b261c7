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
    std::pair<int, nlohmann::json> finish(QNetworkReply* reply) {
        EXPECT_TRUE(runUntil([&] { return reply->isFinished(); }));
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const auto body = nlohmann::json::parse(reply->readAll().toStdString(), nullptr, false);
        reply->deleteLater();
        return {status, body};
    }
    std::pair<int, nlohmann::json> uploadResume(const QByteArray& bytes,
                                                const char* partName = "file") {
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
    std::pair<int, nlohmann::json> askForJob(const QByteArray& json) {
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
    const auto [status, body] =
        uploadResume(tarvex::test::makePdf({{"Jane Doe", "Led the Kafka migration"}}));
    EXPECT_EQ(status, 200) << body.dump();
    const std::string text = body.value("extracted_text", "");
    EXPECT_NE(text.find("Jane Doe"), std::string::npos) << text;
    EXPECT_NE(text.find("Kafka migration"), std::string::npos) << text;
}

TEST_F(ApiFixture, BadResumeUploadsGetClearErrors) {
    start(FetchPolicy::PublicOnly);
    auto [notPdfStatus, notPdf] = uploadResume("just some text, not a PDF");
    EXPECT_EQ(notPdfStatus, 422);
    EXPECT_FALSE(notPdf.value("error", "").empty());
    auto [wrongPartStatus, wrongPart] = uploadResume(tarvex::test::makePdf({{"x"}}), "document");
    EXPECT_EQ(wrongPartStatus, 400);
    EXPECT_NE(wrongPart.value("error", "").find("file"), std::string::npos);
    auto [bigStatus, big] =
        uploadResume(QByteArray("%PDF-1.4\n") + QByteArray(13 * 1024 * 1024, 'x'));
    EXPECT_EQ(bigStatus, 413);
    EXPECT_NE(big.value("error", "").find("12 MiB"), std::string::npos);
}

TEST_F(ApiFixture, AJobPageComesBackAsTextWithoutMarkup) {
    start(FetchPolicy::AllowPrivate);  // the test's page lives on loopback
    JobPageHost host;
    const auto [status, body] = askForJob(
        QByteArray::fromStdString(nlohmann::json{{"url", host.url().toStdString()}}.dump()));
    ASSERT_EQ(status, 200) << body.dump();
    const std::string text = body.value("extracted_text", "");
    EXPECT_NE(text.find("Senior C++ Engineer"), std::string::npos) << text;
    EXPECT_NE(text.find("Qt & audio"), std::string::npos) << text;
    EXPECT_EQ(text.find("<"), std::string::npos) << text;
    EXPECT_EQ(text.find("steal"), std::string::npos) << text;
}

TEST_F(ApiFixture, ThePublicFetcherRefusesLoopbackAndBadRequests) {
    start(FetchPolicy::PublicOnly);
    JobPageHost host;
    const auto [status, body] = askForJob(
        QByteArray::fromStdString(nlohmann::json{{"url", host.url().toStdString()}}.dump()));
    EXPECT_EQ(status, 502);
    EXPECT_FALSE(body.value("error", "").empty());
    EXPECT_EQ(askForJob("not json").first, 400);
    // Nested past the limit, however good the rest: refused unparsed (a fetch would end in 502),
    // and the server goes on.
    const QByteArray deep = QByteArray(100'000, '[') + QByteArray(100'000, ']');
    EXPECT_EQ(askForJob(R"({"url":")" + host.url().toUtf8() + R"(","x":)" + deep + "}").first, 400);
    EXPECT_EQ(askForJob(R"({"address":"https://example.org"})").first, 400);
}
