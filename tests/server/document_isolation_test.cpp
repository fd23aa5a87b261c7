// Documents built to keep their readers busy: the server answers them 422 on time, and the
// network thread and the realtime sessions' threads never wait for them.
#include "server/answers/answer_backend.h"
#include "server/auth/token_signer.h"
#include "server/documents/document_workers.h"
#include "server/http/assistant_server.h"
#include "server/http/http_api.h"
#include "tests/server/server_binary.h"
#include "tests/server/ws_peer.h"
#include "tests/support/await.h"
#include "tests/support/scripted_http_peer.h"
#include "tests/support/test_pdf.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <nlohmann/json.hpp>

#include <vector>

using namespace tarvex::server;
using tarvex::test::runUntil;
using ::testing::HasSubstr;

namespace {

// A few kilobytes that keep poppler busy for minutes: each level of form XObjects draws the
// one below ten times, and the page draws the top one, so the no-op at the bottom runs 10^levels
// times.
QByteArray pdfBomb(int levels = 7) {
    std::vector<QByteArray> objects;  // object n is objects[n - 1]
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    objects.push_back(
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject 5 0 R >> "
        "/Contents 4 0 R >>");
    const QByteArray page = "/X" + QByteArray::number(levels) + " Do";
    objects.push_back("<< /Length " + QByteArray::number(page.size()) + " >>\nstream\n" + page +
                      "\nendstream");
    QByteArray names = "<< ";
    for (int i = 0; i <= levels; ++i)
        names += "/X" + QByteArray::number(i) + ' ' + QByteArray::number(6 + i) + " 0 R ";
    objects.push_back(names + ">>");
    for (int i = 0; i <= levels; ++i) {
        QByteArray content = "n";
        if (i > 0) content = ("/X" + QByteArray::number(i - 1) + " Do ").repeated(10);
        objects.push_back(
            "<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject 5 0 R >> "
            "/Length " +
            QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream");
    }
    QByteArray pdf = "%PDF-1.4\n";
    std::vector<qsizetype> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += QByteArray::number(int(i + 1)) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(int(objects.size() + 1)) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(int(objects.size() + 1)) +
           " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

struct DocumentFixture : ::testing::Test {
    void start(DocumentWorkers::Options options) {
        documents = std::make_unique<DocumentWorkers>(options);
        api = std::make_unique<HttpApi>(FetchPolicy::AllowPrivate, documents.get());
        SessionServices services;
        services.answers = std::make_shared<HintAnswerBackend>();
        server =
            std::make_unique<AssistantServer>([this](const QString& t) { return signer.verify(t); },
                                              services, SignInServices{}, api.get());
        port = server->listen(QHostAddress::LocalHost, 0);
        ASSERT_NE(port, 0);
    }
    static DocumentWorkers::Options workerProcesses() {
        DocumentWorkers::Options options;
        options.pdfWorkerProgram = tarvex::test::serverBinary();
        options.pdfWorkerArguments = {QString::fromLatin1(kPdfWorkerArgument)};
        options.timeLimit = std::chrono::milliseconds(1500);
        return options;
    }
    QNetworkRequest request(const QString& path, const QString& account = "ana") {
        QNetworkRequest r(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path)));
        r.setRawHeader("authorization", "Bearer " + signer.issue(account).toLatin1());
        return r;
    }
    QNetworkReply* upload(const QByteArray& pdf, const QString& account = "ana") {
        auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       "form-data; name=\"file\"; filename=\"cv.pdf\"");
        part.setBody(pdf);
        multipart->append(part);
        QNetworkReply* reply =
            http.post(request("/v1/resume/extract_pdf_text", account), multipart);
        multipart->setParent(reply);
        return reply;
    }
    // The status, and the extracted text or the refusal's sentence.
    static std::pair<int, std::string> result(QNetworkReply* reply) {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray body = reply->readAll();
        if (status != 200) return {status, body.toStdString()};
        const auto json = nlohmann::json::parse(body.toStdString(), nullptr, false);
        return {status, json.is_object() ? json.value("extracted_text", "") : ""};
    }

    TokenSigner signer{QByteArray(32, 's')};
    std::unique_ptr<DocumentWorkers> documents;
    std::unique_ptr<HttpApi> api;
    std::unique_ptr<AssistantServer> server;
    quint16 port = 0;
    QNetworkAccessManager http;
};

}  // namespace

TEST_F(DocumentFixture, AWorkerProcessReadsAnOrdinaryPdf) {
    start(workerProcesses());
    QNetworkReply* reply = upload(tarvex::test::makePdf({{"Jane Doe", "Led the Kafka migration"}}));
    ASSERT_TRUE(runUntil([&] { return reply->isFinished(); }));
    const auto [status, text] = result(reply);
    EXPECT_EQ(status, 200) << text;
    EXPECT_THAT(text, HasSubstr("Kafka migration"));
    QNetworkReply* junk = upload("%PDF-1.4 but nothing else");
    ASSERT_TRUE(runUntil([&] { return junk->isFinished(); }));
    EXPECT_EQ(result(junk).first, 422);
}

// Four PDF bombs used to run on the threads that also write answers: another session's answer
// waited for them. Now they run in worker processes, killed at the time limit.
TEST_F(DocumentFixture, PdfBombsAreAnswered422OnTimeWhileASessionIsAnswered) {
    start(workerProcesses());
    std::vector<QNetworkReply*> bombs;
    for (int i = 0; i < 4; ++i) bombs.push_back(upload(pdfBomb(), QStringLiteral("eve%1").arg(i)));
    ASSERT_TRUE(runUntil([&] { return documents->running() == 2; }));

    tarvex::test::WsPeer peer;
    ASSERT_TRUE(peer.open(port, "Bearer " + signer.issue("bob").toLatin1()));
    peer.socket.sendTextMessage(
        R"({"type":"get_answer","request_id":"meanwhile","context":[{"speaker":"interviewer","text":"Why?"}]})");
    ASSERT_TRUE(runUntil([&] { return !peer.frames.isEmpty(); }));
    EXPECT_EQ(peer.frame(0)["type"], "answer");
    EXPECT_TRUE(std::none_of(bombs.begin(), bombs.end(), [](auto* r) { return r->isFinished(); }))
        << "the answer came before any of the PDFs was given up";

    ASSERT_TRUE(runUntil([&] {
        return std::all_of(bombs.begin(), bombs.end(), [](auto* r) { return r->isFinished(); });
    }));
    for (QNetworkReply* reply : bombs) {
        const auto [status, error] = result(reply);
        EXPECT_EQ(status, 422);
        EXPECT_THAT(error, HasSubstr("took longer than 1.5 s"));
    }
    EXPECT_TRUE(runUntil([&] { return documents->running() == 0; })) << "the workers were killed";
}

TEST_F(DocumentFixture, BeyondTheWaitingRoomAPdfIsRefusedAtOnce) {
    DocumentWorkers::Options options = workerProcesses();
    options.maxRunning = 1;
    options.maxWaiting = 1;
    start(options);
    std::vector<QNetworkReply*> bombs;
    for (int i = 0; i < 3; ++i) bombs.push_back(upload(pdfBomb(), QStringLiteral("eve%1").arg(i)));
    auto finished = [&] {
        return std::count_if(bombs.begin(), bombs.end(), [](auto* r) { return r->isFinished(); });
    };
    ASSERT_TRUE(runUntil([&] { return finished() >= 1; }));
    ASSERT_EQ(finished(), 1) << "one running, one waiting, the third refused at once";
    QNetworkReply* refused =
        *std::find_if(bombs.begin(), bombs.end(), [](auto* r) { return r->isFinished(); });
    EXPECT_EQ(result(refused).first, 503);
    ASSERT_TRUE(runUntil([&] { return finished() == 3; }));
    for (QNetworkReply* reply : bombs) {
        if (reply == refused) continue;
        EXPECT_EQ(result(reply).first, 422);
    }
}

// One account's bombs cannot keep another's résumé waiting: an account has one PDF read at a
// time and two in all.
TEST_F(DocumentFixture, OneAccountsBombsLeaveRoomForAnothersResume) {
    start(workerProcesses());
    std::vector<QNetworkReply*> bombs;
    for (int i = 0; i < 3; ++i) bombs.push_back(upload(pdfBomb(), "eve"));
    ASSERT_TRUE(runUntil([&] { return bombs[2]->isFinished(); }));
    EXPECT_EQ(result(bombs[2]).first, 429) << "a third from the same account is refused at once";
    ASSERT_TRUE(runUntil([&] { return documents->running() == 1; }));

    QNetworkReply* resume = upload(tarvex::test::makePdf({{"Jane Doe", "Kafka migration"}}));
    ASSERT_TRUE(runUntil([&] { return resume->isFinished(); }));
    EXPECT_EQ(result(resume).first, 200);
    EXPECT_FALSE(bombs[0]->isFinished() && bombs[1]->isFinished())
        << "the résumé did not wait for the bombs";
    ASSERT_TRUE(runUntil([&] { return bombs[0]->isFinished() && bombs[1]->isFinished(); }));
    EXPECT_EQ(result(bombs[0]).first, 422);
    EXPECT_EQ(result(bombs[1]).first, 422);
}

// Two job pages of 200,000 nested elements were parsed on the network thread, and a health
// check waited behind them.
TEST_F(DocumentFixture, DeepJobPagesAreReadOffTheNetworkThread) {
    start({});
    tarvex::test::ScriptedHttpPeer host([](const tarvex::test::HttpRequestRecord&) {
        return tarvex::test::HttpReplyScript{200, "text/html",
                                             QByteArray("<div>").repeated(200'000) + "x", false};
    });
    std::vector<QNetworkReply*> jobs;
    for (int i = 0; i < 2; ++i) {
        QNetworkRequest r = request("/v1/job/extract_text");
        r.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        jobs.push_back(
            http.post(r, QByteArray::fromStdString(
                             nlohmann::json{{"url", host.url("/deep").toStdString()}}.dump())));
    }
    // Both pages are in and being read.
    ASSERT_TRUE(runUntil([&] { return documents->htmlPool()->activeThreadCount() == 2; }));
    QNetworkReply* health =
        http.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/healthz").arg(port))));
    ASSERT_TRUE(runUntil([&] { return health->isFinished(); }));
    EXPECT_EQ(health->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    EXPECT_TRUE(std::none_of(jobs.begin(), jobs.end(), [](auto* r) { return r->isFinished(); }))
        << "the health check waited for the pages";
    ASSERT_TRUE(runUntil([&] {
        return std::all_of(jobs.begin(), jobs.end(), [](auto* r) { return r->isFinished(); });
    }));
    for (QNetworkReply* reply : jobs) {
        const auto [status, error] = result(reply);
        EXPECT_EQ(status, 422);
        EXPECT_THAT(error, HasSubstr("too complex"));
    }
}
