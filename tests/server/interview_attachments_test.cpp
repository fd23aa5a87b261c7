// The résumé and job-posting operations of the session, against the real server's endpoints and
// against a peer that answers badly.
#include "app/session/interview_texts.h"
#include "server/auth/token_signer.h"
#include "server/http/assistant_server.h"
#include "server/http/http_api.h"
#include "tests/support/interview_session_rig.h"
#include "tests/support/scripted_http_peer.h"
#include "tests/support/test_pdf.h"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTemporaryDir>

using namespace tarvex;
using namespace tarvex::test;
namespace texts = tarvex::interview_texts;

namespace {

const QByteArray kKey(32, 'k');

// A job page on loopback.
struct JobPage {
    ScriptedHttpPeer peer{[](const HttpRequestRecord&) {
        return HttpReplyScript{200, "text/html; charset=utf-8",
                               "<html><body><h1>Audio engineer</h1><p>C++ &amp; Qt, remote."
                               "</p><script>x()</script></body></html>",
                               false};
    }};
};

struct RealServerRig : InterviewSessionRig {
    RealServerRig() {
        server = std::make_unique<server::AssistantServer>(
            [this](const QString& t) { return signer.verify(t); }, server::SessionServices{},
            server::SignInServices{}, &api);
        const quint16 port = server->listen(QHostAddress::LocalHost, 0);
        env.set("TARVEX_API_URL", QStringLiteral("http://127.0.0.1:%1/").arg(port));
        await(tokens.saveToken(signer.issue("ana")));
    }
    server::TokenSigner signer{kKey};
    server::HttpApi api{server::FetchPolicy::AllowPrivate, nullptr};
    std::unique_ptr<server::AssistantServer> server;
};

struct PeerRig : InterviewSessionRig {
    explicit PeerRig(ScriptedHttpPeer::Handler handler, bool signedIn = true)
        : InterviewSessionRig(signedIn), peer(std::move(handler)) {
        env.set("TARVEX_API_URL", peer.url(QStringLiteral("/")));
    }
    ScriptedHttpPeer peer;
};

HttpReplyScript reply(int status, QByteArray body) {
    return {status, "application/json", std::move(body), false};
}

}  // namespace

TEST(InterviewAttachments, APdfAndAJobPageFromTheRealServerGoWithTheNextAnswer) {
    RealServerRig rig;
    const QByteArray pdf = makePdf({{QStringLiteral("Led the audio team at Example Corp")}});
    ASSERT_FALSE(pdf.isEmpty());
    QStringList statuses;
    QObject::connect(rig.vm.get(), &InterviewViewModel::changed,
                     [&] { statuses << rig.vm->attachmentStatus(); });
    await(rig.vm->attachResumePdfBytes(pdf, QStringLiteral("  cv.pdf ")));
    EXPECT_FALSE(rig.vm->attachmentError()) << rig.vm->attachmentError()->toStdString();
    EXPECT_EQ(statuses.value(0), texts::kExtractingPdf);
    EXPECT_EQ(rig.vm->attachmentStatus(), texts::kResumeAttached);
    EXPECT_TRUE(rig.vm->resumeText().contains("Led the audio team"));
    EXPECT_EQ(rig.vm->resumeFileName(), "cv.pdf");
    EXPECT_FALSE(rig.vm->attachmentBusy());

    JobPage page;
    await(rig.vm->attachJobUrl(QStringLiteral("  ") + page.peer.url("/jobs/1") + " "));
    EXPECT_EQ(rig.vm->attachmentStatus(), texts::kJobAttached);
    EXPECT_EQ(rig.vm->jobUrl(), page.peer.url("/jobs/1"));
    EXPECT_TRUE(rig.vm->jobText().contains("Audio engineer"));
    EXPECT_FALSE(rig.vm->jobText().contains("<h1>"));
    EXPECT_FALSE(rig.vm->jobText().contains("x()"));

    rig.startInterview();
    rig.vm->setAdditionalQuestionText(QStringLiteral("Which project?"));
    rig.vm->requestAnswerFromGetAnswerButton();
    ASSERT_TRUE(rig.waitForFrames("get_answer", 1));
    const auto request = rig.frames("get_answer")[0];
    EXPECT_EQ(QString::fromStdString(request["resume_text"]), rig.vm->resumeText());
    EXPECT_EQ(QString::fromStdString(request["job_url"]), rig.vm->jobUrl());
    EXPECT_EQ(QString::fromStdString(request["job_text"]), rig.vm->jobText());

    await(rig.vm->clearResumeAttachment());
    EXPECT_TRUE(rig.vm->resumeText().isEmpty());
    EXPECT_EQ(rig.vm->attachmentStatus(), texts::kResumeDetached);
    await(rig.vm->clearJobAttachment());
    EXPECT_TRUE(rig.vm->jobUrl().isEmpty());
    EXPECT_EQ(rig.vm->attachmentStatus(), texts::kJobDetached);
}

// The user reads the server's refusal in the prompt-sources window: it used to be the raw JSON
// object the server answered with ({"error":"…"}), quotes and braces included.
TEST(InterviewAttachments, ARefusalFromTheRealServerReadsAsItsSentence) {
    RealServerRig rig;
    await(rig.vm->attachJobUrl(QStringLiteral("ftp://jobs.example.com/7")));
    ASSERT_TRUE(rig.vm->attachmentError());
    EXPECT_EQ(rig.vm->attachmentError()->toStdString(),
              "Не удалось извлечь текст вакансии (HTTP 502): Only http and https job page "
              "addresses can be fetched.");

    await(rig.vm->attachResumePdfBytes("just some text, not a PDF", "cv.pdf"));
    ASSERT_TRUE(rig.vm->attachmentError());
    EXPECT_EQ(rig.vm->attachmentError()->toStdString(),
              "Не удалось обработать PDF (HTTP 422): The uploaded file is not a PDF.");

    // A token this server no longer takes is refused by the request's head alone.
    await(rig.tokens.saveToken(server::TokenSigner(QByteArray(32, 'o')).issue("ana")));
    await(rig.vm->attachResumePdfBytes(makePdf({{QStringLiteral("Jane Doe")}}), "cv.pdf"));
    ASSERT_TRUE(rig.vm->attachmentError());
    EXPECT_EQ(rig.vm->attachmentError()->toStdString(),
              "Не удалось обработать PDF (HTTP 401): A valid bearer token is required; sign in "
              "again.");
}

TEST(InterviewAttachments, TheSizeLimitIsCheckedBeforeAnythingIsSent) {
    PeerRig rig([](const HttpRequestRecord&) { return reply(200, R"({"extracted_text":"ok"})"); });
    await(
        rig.vm->attachResumePdfBytes(QByteArray(InterviewViewModel::kMaxResumeBytes + 1, 'x'), ""));
    EXPECT_EQ(rig.vm->attachmentError(), texts::kPdfTooLarge);
    EXPECT_TRUE(rig.peer.requests().empty());
    await(rig.vm->attachResumePdfBytes(QByteArray(), "a.pdf"));
    EXPECT_EQ(rig.vm->attachmentError(), texts::kEmptyPdf);
    EXPECT_TRUE(rig.peer.requests().empty());

    await(rig.vm->attachResumePdfBytes(QByteArray(InterviewViewModel::kMaxResumeBytes, 'x'), ""));
    ASSERT_EQ(rig.peer.requests().size(), 1u);
    EXPECT_TRUE(
        rig.peer.requests()[0].body.contains(QByteArray(InterviewViewModel::kMaxResumeBytes, 'x')));
    EXPECT_EQ(rig.vm->resumeFileName(), "resume.pdf");
    EXPECT_EQ(rig.vm->resumeText(), "ok");
}

struct BadReplyCase {
    const char* name;
    HttpReplyScript script;
    // nullptr: built from the body in the test
    const char* resumeError;
    const char* jobError;  // nullptr: the job is attached
    const char* jobText;
};

class AttachmentReplies : public ::testing::TestWithParam<BadReplyCase> {};

TEST_P(AttachmentReplies, EndWithTheirMessageAndKeepThePreviousResume) {
    const BadReplyCase& c = GetParam();
    bool fail = false;
    PeerRig rig([&](const HttpRequestRecord&) {
        return fail ? c.script : reply(200, R"({"extracted_text":" previous text "})");
    });
    await(rig.vm->attachResumePdfBytes("%PDF-1.4", "old.pdf"));
    ASSERT_EQ(rig.vm->resumeText(), "previous text");
    fail = true;

    await(rig.vm->attachResumePdfBytes("%PDF-1.4", "new.pdf"));
    EXPECT_FALSE(rig.vm->attachmentBusy());
    ASSERT_TRUE(rig.vm->attachmentError());
    EXPECT_EQ(rig.vm->attachmentError()->toStdString(), c.resumeError);
    EXPECT_EQ(rig.vm->resumeText(), "previous text");
    EXPECT_EQ(rig.vm->resumeFileName(), "old.pdf");
    EXPECT_EQ(rig.vm->attachmentStatus(), texts::kExtractingPdf);

    await(rig.vm->attachJobUrl(QStringLiteral("https://jobs.example.com/7")));
    EXPECT_FALSE(rig.vm->attachmentBusy());
    EXPECT_EQ(rig.vm->jobUrl(), "https://jobs.example.com/7");
    EXPECT_EQ(rig.vm->jobText().toStdString(), c.jobText);
    if (c.jobError) {
        ASSERT_TRUE(rig.vm->attachmentError());
        EXPECT_EQ(rig.vm->attachmentError()->toStdString(), c.jobError);
        EXPECT_EQ(rig.vm->attachmentStatus(), texts::kLoadingJob);
    } else {
        EXPECT_FALSE(rig.vm->attachmentError());
        EXPECT_EQ(rig.vm->attachmentStatus(), texts::kJobAttached);
    }
}

const std::string kLongBody(1000, 'e');
const std::string kExcerpt = std::string(240, 'e');
const std::string kPdf500 = "Не удалось обработать PDF (HTTP 500): " + kExcerpt;
const std::string kJob500 = "Не удалось извлечь текст вакансии (HTTP 500): " + kExcerpt;

INSTANTIATE_TEST_SUITE_P(
    Replies, AttachmentReplies,
    ::testing::Values(BadReplyCase{"serverError",
                                   {500, "text/plain", QByteArray::fromStdString(kLongBody), false},
                                   kPdf500.c_str(),
                                   kJob500.c_str(),
                                   ""},
                      BadReplyCase{"emptyErrorBody",
                                   {404, "text/plain", "  ", false},
                                   "Не удалось обработать PDF (HTTP 404)",
                                   "Не удалось извлечь текст вакансии (HTTP 404)",
                                   ""},
                      BadReplyCase{"blankText", reply(200, R"({"extracted_text":"   "})"),
                                   "Пустой текст после извлечения", nullptr, ""},
                      BadReplyCase{"nullText", reply(200, R"({"extracted_text":null})"),
                                   "Пустой текст после извлечения", nullptr, ""},
                      BadReplyCase{"arrayBody", reply(200, "[1,2]"), "Некорректный ответ сервера",
                                   "Некорректный ответ сервера", ""},
                      BadReplyCase{"notJson",
                                   {200, "text/html", "<html>", false},
                                   "Ошибка: illegal value",
                                   "Ошибка: illegal value",
                                   ""}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(InterviewAttachments, PathsMissingFilesAndNamesAfterTheLastBackslash) {
    PeerRig rig([](const HttpRequestRecord&) { return reply(200, R"({"extracted_text":"cv"})"); });
    await(rig.vm->attachResumePdfPath(QStringLiteral("   ")));
    EXPECT_EQ(rig.notifications, 0);
    await(rig.vm->attachResumePdfPath(QStringLiteral("/nonexistent/cv.pdf")));
    EXPECT_EQ(rig.vm->attachmentError(), texts::kFileNotFound);
    EXPECT_FALSE(rig.vm->attachmentBusy());
    EXPECT_TRUE(rig.peer.requests().empty());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("C:\\Users\\ana\\My CV.pdf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4 body");
    file.close();
    await(rig.vm->attachResumePdfPath(path));
    ASSERT_EQ(rig.peer.requests().size(), 1u);
    EXPECT_TRUE(rig.peer.requests()[0].body.contains(
        "Content-Disposition: form-data; name=\"file\"; filename=\"My CV.pdf\"\r\n"));
    EXPECT_EQ(rig.vm->resumeFileName(), "My CV.pdf");
}

TEST(InterviewAttachments, WithoutATokenNoAuthorizationHeaderGoesOut) {
    PeerRig rig([](const HttpRequestRecord&) { return reply(200, R"({"extracted_text":"t"})"); },
                false);
    await(rig.vm->attachJobUrl(QStringLiteral("https://jobs.example.com/1")));
    ASSERT_EQ(rig.peer.requests().size(), 1u);
    EXPECT_FALSE(rig.peer.requests()[0].headers.contains("authorization"));
    EXPECT_EQ(rig.peer.requests()[0].body, R"({"url":"https://jobs.example.com/1"})");
}

TEST(InterviewAttachments, AnUnreachableServerIsAnErrorLine) {
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        closedPort = probe.serverPort();
    }
    InterviewSessionRig rig;
    rig.env.set("TARVEX_API_URL", QStringLiteral("http://127.0.0.1:%1/").arg(closedPort));
    await(rig.vm->attachJobUrl(QStringLiteral("https://jobs.example.com/2")));
    ASSERT_TRUE(rig.vm->attachmentError());
    EXPECT_TRUE(rig.vm->attachmentError()->startsWith(texts::kErrorPrefix));
    EXPECT_EQ(rig.vm->jobUrl(), "https://jobs.example.com/2");
    EXPECT_TRUE(rig.vm->jobText().isEmpty());
    EXPECT_FALSE(rig.vm->attachmentBusy());
}
