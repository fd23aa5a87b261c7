#include "app/platform/preferences/preferences_store.h"
#include "app/session/conversation_history.h"
#include "app/session/conversation_store.h"
#include "app/session/sqlite_conversation_store.h"
#include "tests/support/interview_session_rig.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace tarvex;
using namespace tarvex::test;

namespace {

QDateTime at(const char* iso) {
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// A session whose stopped interviews go to a store of the test's, with a wall clock it sets.
struct KeepingRig {
    explicit KeepingRig(ConversationStore& store)
        : preferences(std::make_shared<PreferencesStore>(
              QDir(dir.path()).filePath(QStringLiteral("prefs.ini")))),
          history(store, preferences),
          session(true, [this](InterviewServices& s) {
              s.conversations = &history;
              s.wallClock = [this] { return clock; };
          }) {}

    QTemporaryDir dir;
    std::shared_ptr<PreferencesStore> preferences;
    ConversationHistory history;
    QDateTime clock = at("2026-03-04T10:00:00Z");
    InterviewSessionRig session;
};

TEST(ConversationKeeping, AStoppedInterviewIsKeptWithItsLinesAndAnswers) {
    InMemoryConversationStore store;
    KeepingRig rig(store);
    auto& s = rig.session;
    s.startInterview();
    s.vm->onTranscript(QStringLiteral("Why this company?"));
    s.vm->onTranscript(QStringLiteral("I like the product."));
    s.vm->requestAnswerFromGetAnswerButton();
    ASSERT_TRUE(s.waitForFrames("get_answer", 1));
    const QString id = QString::fromStdString(s.frames("get_answer")[0]["request_id"]);
    s.vm->onAnswer(QStringLiteral("Why this company?"), QStringLiteral("Say what you admire."), id);
    s.vm->setAdditionalQuestionText(QStringLiteral("And the salary?"));
    s.vm->requestAnswerFromAdditionalQuestionSubmit();
    ASSERT_TRUE(s.waitForFrames("get_answer", 2));
    const QString id2 = QString::fromStdString(s.frames("get_answer")[1]["request_id"]);
    s.vm->onAnswer(QStringLiteral("And the salary?"), QStringLiteral("Give a range."), id2);
    rig.clock = at("2026-03-04T10:12:30Z");
    await(s.vm->stopAll());

    // The live transcript is cleared as before.
    EXPECT_TRUE(s.vm->transcriptHistory().empty());
    ASSERT_EQ(store.conversations().size(), 1u);
    const Conversation& kept = store.conversations()[0];
    EXPECT_EQ(kept.startedAt(), at("2026-03-04T10:00:00Z"));
    EXPECT_EQ(kept.summary().durationSeconds(), 750);
    ASSERT_EQ(kept.lines().size(), 2u);
    EXPECT_EQ(kept.lines()[0].speaker, QStringLiteral("interviewer"));
    EXPECT_EQ(kept.lines()[0].text, QStringLiteral("Why this company?"));
    EXPECT_TRUE(kept.lines()[0].time.isValid());
    EXPECT_EQ(kept.lines()[1].speaker, QStringLiteral("candidate"));
    ASSERT_EQ(kept.answers().size(), 2u);
    EXPECT_EQ(kept.answers()[1].question, QStringLiteral("And the salary?"));
    EXPECT_EQ(kept.answers()[1].answer, QStringLiteral("Give a range."));
    EXPECT_EQ(kept.firstQuestion(), QStringLiteral("Why this company?"));

    // The next interview starts a conversation of its own.
    rig.clock = at("2026-03-04T11:00:00Z");
    s.startInterview();
    s.vm->onTranscript(QStringLiteral("Any questions for us?"));
    rig.clock = at("2026-03-04T11:01:00Z");
    await(s.vm->stopAll());
    ASSERT_EQ(store.conversations().size(), 2u);
    EXPECT_TRUE(store.conversations()[1].answers().empty());
    EXPECT_EQ(store.conversations()[1].startedAt(), at("2026-03-04T11:00:00Z"));
    EXPECT_EQ(store.conversations()[1].lines().size(), 1u);
}

TEST(ConversationKeeping, SwitchingToDictationKeepsTheInterviewButADictationIsNotKept) {
    InMemoryConversationStore store;
    KeepingRig rig(store);
    auto& s = rig.session;
    s.startInterview();
    s.vm->onTranscript(QStringLiteral("Tell me about yourself?"));
    await(s.vm->setAppMode(AppMode::whisper));
    ASSERT_EQ(store.conversations().size(), 1u);

    await(s.vm->togglePrimaryAction());
    ASSERT_TRUE(s.vm->isWhisperDictationActive());
    s.vm->onTranscript(QStringLiteral("a dictated note"));
    await(s.vm->togglePrimaryAction());
    EXPECT_EQ(store.conversations().size(), 1u);
}

TEST(ConversationKeeping, KeepingOffOrAnEmptyInterviewWritesNoFile) {
    QTemporaryDir data;
    SqliteConversationStore store(QDir(data.path()).filePath(QStringLiteral("conversations")));
    KeepingRig rig(store);
    auto& s = rig.session;

    s.startInterview();
    await(s.vm->stopAll());
    EXPECT_FALSE(QFileInfo::exists(store.filePath())) << "nothing said, nothing asked";

    ASSERT_TRUE(rig.history.setKeeping(false));
    s.startInterview();
    s.vm->onTranscript(QStringLiteral("Why this company?"));
    await(s.vm->stopAll());
    EXPECT_FALSE(QFileInfo::exists(store.filePath()));
    EXPECT_TRUE(s.vm->transcriptHistory().empty());

    ASSERT_TRUE(rig.history.setKeeping(true));
    s.startInterview();
    s.vm->onTranscript(QStringLiteral("Why this company?"));
    await(s.vm->stopAll());
    EXPECT_EQ(store.list().size(), 1u);
}

}  // namespace
