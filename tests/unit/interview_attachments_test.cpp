// The session's résumé and job-posting replies and paths, against a scripted HTTP peer.
#include "app/session/interview_texts.h"
#include "tests/support/interview_session_rig.h"
#include "tests/support/scripted_http_peer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace tarvex;
using namespace tarvex::test;
namespace texts = tarvex::interview_texts;

namespace {

struct PeerRig : InterviewSessionRig {
    explicit PeerRig(QByteArray body)
        : peer([body](const HttpRequestRecord&) {
              return HttpReplyScript{200, "application/json", body, false};
          }) {
        env.set("TARVEX_API_URL", peer.url(QStringLiteral("/")));
    }
    ScriptedHttpPeer peer;
};

struct ReplyBodyCase {
    const char* name;
    QByteArray body;
    // Empty: the parser's own message after "Ошибка: ".
    QString error;
};

}  // namespace

class AttachmentReplyBody : public ::testing::TestWithParam<ReplyBodyCase> {};

TEST_P(AttachmentReplyBody, EndsWithItsErrorLineForTheResumeAndTheJob) {
    const ReplyBodyCase& c = GetParam();
    PeerRig rig(c.body);
    await(rig.vm->attachResumePdfBytes("%PDF-1.4", "cv.pdf"));
    ASSERT_EQ(rig.peer.requests().size(), 1u);
    const std::optional<QString> resumeError = rig.vm->attachmentError();
    await(rig.vm->attachJobUrl(QStringLiteral("https://jobs.example.com/3")));
    ASSERT_EQ(rig.peer.requests().size(), 2u);
    const std::optional<QString> jobError = rig.vm->attachmentError();

    for (const std::optional<QString>& error : {resumeError, jobError}) {
        ASSERT_TRUE(error);
        if (c.error.isEmpty()) {
            EXPECT_TRUE(error->startsWith(texts::kErrorPrefix)) << error->toStdString();
            EXPECT_GT(error->size(), texts::kErrorPrefix.size());
        } else {
            EXPECT_EQ(*error, c.error);
        }
    }
    EXPECT_TRUE(rig.vm->resumeText().isEmpty());
    EXPECT_TRUE(rig.vm->jobText().isEmpty());
    EXPECT_FALSE(rig.vm->attachmentBusy());
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, AttachmentReplyBody,
    ::testing::Values(ReplyBodyCase{"null", "null", texts::kBadServerReply},
                      ReplyBodyCase{"number", "42", texts::kBadServerReply},
                      ReplyBodyCase{"negativeFraction", " -0.5e3 ", texts::kBadServerReply},
                      ReplyBodyCase{"string", R"("extracted_text")", texts::kBadServerReply},
                      ReplyBodyCase{"flag", "true", texts::kBadServerReply},
                      ReplyBodyCase{"array", "[1,2]", texts::kBadServerReply},
                      // Not one JSON value: the parser's message stays.
                      ReplyBodyCase{"twoValues", "1,2", {}},
                      ReplyBodyCase{"closesEarly", "1],[2", {}},
                      ReplyBodyCase{"html", "<html>", {}}, ReplyBodyCase{"empty", "", {}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(InterviewAttachmentPaths, AFolderIsNotFoundLikeAMissingFile) {
    PeerRig rig(R"({"extracted_text":"cv"})");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folderLikeAPdf = dir.filePath(QStringLiteral("cv.pdf"));
    ASSERT_TRUE(QDir().mkpath(folderLikeAPdf));
    for (const QString& path : {dir.path(), folderLikeAPdf, QStringLiteral(" ") + dir.path()}) {
        await(rig.vm->attachResumePdfPath(path));
        EXPECT_EQ(rig.vm->attachmentError(), texts::kFileNotFound) << path.toStdString();
        EXPECT_FALSE(rig.vm->attachmentBusy());
    }
    EXPECT_TRUE(rig.peer.requests().empty());
    EXPECT_TRUE(rig.vm->resumeText().isEmpty());

    // A file in that folder is read and sent.
    QFile file(dir.filePath(QStringLiteral("real.pdf")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4 body");
    file.close();
    await(rig.vm->attachResumePdfPath(file.fileName()));
    EXPECT_EQ(rig.peer.requests().size(), 1u);
    EXPECT_EQ(rig.vm->resumeText(), "cv");
    EXPECT_FALSE(rig.vm->attachmentError());
}
