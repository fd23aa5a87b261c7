#include "app/platform/preferences/preferences_store.h"
#include "app/session/conversation.h"
#include "app/session/conversation_history.h"
#include "app/session/sqlite_conversation_store.h"
#include "tests/support/log_capture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace tarvex {
namespace {

QDateTime at(const char* iso) {
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs);
}

Conversation fixture() {
    return Conversation(0, at("2026-03-04T10:15:00.000+01:00"), at("2026-03-04T10:27:35.000+01:00"),
                        {{QStringLiteral("interviewer"), at("2026-03-04T10:15:04.000+01:00"),
                          QStringLiteral("Tell me about a hard bug you fixed?")},
                         {QStringLiteral("candidate"), at("2026-03-04T10:15:20.000+01:00"),
                          QStringLiteral(" A race in our audio thread. ")}},
                        {{QStringLiteral("Tell me about a hard bug you fixed?"),
                          QStringLiteral("Describe the race, how you found it and the fix."),
                          at("2026-03-04T10:15:09.500+01:00")}});
}

Conversation numbered(int n, int bodyChars = 40) {
    return Conversation(
        0, at("2026-03-04T10:00:00.000Z").addSecs(n * 60),
        at("2026-03-04T10:00:30.000Z").addSecs(n * 60),
        {{QStringLiteral("interviewer"), at("2026-03-04T10:00:01.000Z"),
          QStringLiteral("Question %1?").arg(n) + QString(bodyChars, QLatin1Char('x'))}},
        {});
}

TEST(ConversationRecord, JsonRoundTripKeepsEverything) {
    const Conversation c = fixture().copyWith({.id = 7});
    const auto back = Conversation::tryFromJson(c.toJson());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, c);
    EXPECT_EQ(back->lines()[0].time.offsetFromUtc(), 3600);
    const auto summary = ConversationSummary::tryFromJson(c.summary().toJson());
    ASSERT_TRUE(summary);
    EXPECT_EQ(*summary, c.summary());
    EXPECT_EQ(summary->durationSeconds(), 755);
    EXPECT_FALSE(Conversation::tryFromJson(nlohmann::ordered_json::array()));
    EXPECT_FALSE(ConversationSummary::tryFromJson("text"));
    // Entries of the wrong kind are skipped, members of the wrong kind read as empty.
    const auto odd = Conversation::tryFromJson(nlohmann::ordered_json::parse(
        R"({"id":"x","lines":[1,{"speaker":2,"text":"hi"}],"answers":{}})"));
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->id(), 0);
    ASSERT_EQ(odd->lines().size(), 1u);
    EXPECT_EQ(odd->lines()[0].text, QStringLiteral("hi"));
    EXPECT_TRUE(odd->lines()[0].speaker.isEmpty());
    EXPECT_TRUE(odd->answers().empty());
}

TEST(ConversationRecord, FirstQuestionAndEmptiness) {
    struct Case {
        std::vector<ConversationLine> lines;
        std::vector<ConversationAnswer> answers;
        QString first;
        bool empty;
    };
    const QDateTime t = at("2026-03-04T10:00:00.000Z");
    const std::vector<Case> cases = {
        {{{"candidate", t, "Hello there"}, {"interviewer", t, " Why Qt? "}},
         {{" Why C++? ", "Because.", t}},
         "Why C++?",
         false},
        {{{"candidate", t, "Hello there"}, {"interviewer", t, " Why Qt? "}}, {}, "Why Qt?", false},
        {{{"candidate", t, "  "}, {"candidate", t, " Hello "}}, {}, "Hello", false},
        {{{"candidate", t, "   "}}, {{"", " ", t}}, "", true},
        {{}, {}, "", true},
    };
    for (const Case& c : cases) {
        const Conversation conversation(0, t, t, c.lines, c.answers);
        EXPECT_EQ(conversation.firstQuestion(), c.first);
        EXPECT_EQ(conversation.isEmpty(), c.empty) << c.first.toStdString();
    }
}

TEST(ConversationRecord, MarkdownOfAFixture) {
    EXPECT_EQ(fixture().toMarkdown().toStdString(),
              "# Interview of 2026-03-04 10:15\n"
              "\n"
              "Duration: 12:35\n"
              "\n"
              "## Transcript\n"
              "\n"
              "- 10:15:04 **Interviewer:** Tell me about a hard bug you fixed?\n"
              "- 10:15:20 **Candidate:** A race in our audio thread.\n"
              "\n"
              "## Answers\n"
              "\n"
              "### Tell me about a hard bug you fixed?\n"
              "\n"
              "Describe the race, how you found it and the fix.\n");
    EXPECT_EQ(fixture().toPlainText().toStdString(),
              "Interview of 2026-03-04 10:15 (12:35)\n"
              "\n"
              "10:15:04 Interviewer: Tell me about a hard bug you fixed?\n"
              "10:15:20 Candidate: A race in our audio thread.\n"
              "\n"
              "Q: Tell me about a hard bug you fixed?\n"
              "A: Describe the race, how you found it and the fix.\n");
    ConversationLabels labels;
    labels.title = QStringLiteral("Entretien du {0}");
    labels.duration = QStringLiteral("Durée");
    labels.interviewer = QStringLiteral("Recruteur");
    labels.answer = QStringLiteral("R");
    const QString localized = fixture().toMarkdown(labels);
    EXPECT_TRUE(
        localized.startsWith(QStringLiteral("# Entretien du 2026-03-04 10:15\n\nDurée: 12:35\n")))
        << localized.toStdString();
    EXPECT_TRUE(localized.contains(QStringLiteral("- 10:15:04 **Recruteur:** Tell me")));
    EXPECT_TRUE(fixture().toPlainText(labels).contains(QStringLiteral("\nR: Describe the race")));
    EXPECT_EQ(formatConversationDuration(3725), QStringLiteral("1:02:05"));
    EXPECT_EQ(formatConversationDuration(-4), QStringLiteral("0:00"));
}

class SqliteConversationStoreTest : public ::testing::Test {
protected:
    QString folder() const {
        return QDir(dir.path()).filePath(QStringLiteral("data/conversations"));
    }
    std::unique_ptr<SqliteConversationStore> makeStore() {
        return std::make_unique<SqliteConversationStore>(
            folder(), [] { return at("2026-05-06T07:08:09.000Z"); });
    }
    QTemporaryDir dir;
};

TEST_F(SqliteConversationStoreTest, AddListOpenDeleteAcrossReopening) {
    {
        auto store = makeStore();
        EXPECT_TRUE(store->list().empty());
        // Reading an absent store creates nothing.
        EXPECT_FALSE(QFileInfo::exists(store->filePath()));
        const auto first = store->add(fixture());
        const auto second = store->add(numbered(2));
        ASSERT_TRUE(first && second);
        EXPECT_NE(*first, *second);
    }
    auto store = makeStore();
    const auto list = store->list();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].firstQuestion(),
              QStringLiteral("Question 2?") + QString(40, QLatin1Char('x')));
    EXPECT_EQ(list[1].firstQuestion(), QStringLiteral("Tell me about a hard bug you fixed?"));
    EXPECT_EQ(list[1].durationSeconds(), 755);
    const auto opened = store->open(list[1].id());
    ASSERT_TRUE(opened);
    EXPECT_EQ(*opened, fixture().copyWith({.id = list[1].id()}));
    EXPECT_FALSE(store->open(9999));

    EXPECT_TRUE(store->remove(list[1].id()));
    EXPECT_FALSE(store->remove(list[1].id()));
    EXPECT_FALSE(store->open(list[1].id()));
    ASSERT_EQ(store->list().size(), 1u);
    EXPECT_TRUE(store->removeAll());
    EXPECT_TRUE(store->list().empty());
    EXPECT_TRUE(makeStore()->list().empty());
}

TEST_F(SqliteConversationStoreTest, KeepsOnlyTheNewestHundred) {
    auto store = makeStore();
    std::vector<qint64> ids;
    for (int n = 0; n < ConversationStore::kMaxKept + 5; ++n)
        ids.push_back(*store->add(numbered(n)));
    const auto list = makeStore()->list();
    ASSERT_EQ(list.size(), size_t(ConversationStore::kMaxKept));
    EXPECT_EQ(list.front().id(), ids.back());
    EXPECT_EQ(list.back().id(), ids[5]);
    for (int n = 0; n < 5; ++n) EXPECT_FALSE(store->open(ids[size_t(n)]));
    EXPECT_TRUE(store->open(ids[5]));
}

TEST_F(SqliteConversationStoreTest, FolderAndFileAreTheOwnersOnly) {
    auto store = makeStore();
    ASSERT_TRUE(store->add(fixture()));
    struct stat folderStat {};
    struct stat fileStat {};
    ASSERT_EQ(::stat(QFile::encodeName(folder()).constData(), &folderStat), 0);
    ASSERT_EQ(::stat(QFile::encodeName(store->filePath()).constData(), &fileStat), 0);
    EXPECT_EQ(folderStat.st_mode & 0777, 0700u);
    EXPECT_EQ(fileStat.st_mode & 0777, 0600u);
}

// A real file, damaged as a crash or a bad disk would, then opened again.
TEST_F(SqliteConversationStoreTest, DamagedFileIsKeptAsideAndANewListStarts) {
    struct Damage {
        const char* name;
        std::function<void(QByteArray&)> apply;
    };
    const std::vector<Damage> damages = {
        {"truncated", [](QByteArray& bytes) { bytes.truncate(bytes.size() / 2 + 100); }},
        {"garbled header", [](QByteArray& bytes) { bytes.replace(0, 16, QByteArray(16, 'Z')); }},
        {"garbled pages",
         [](QByteArray& bytes) {
             for (qsizetype i = 4096; i < bytes.size(); i += 7) bytes[i] = char(0xA5);
         }},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        QDir(folder()).removeRecursively();
        QString file;
        {
            auto store = makeStore();
            for (int n = 0; n < 30; ++n) ASSERT_TRUE(store->add(numbered(n, 2000)));
            file = store->filePath();
        }
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray bytes = f.readAll();
        f.close();
        damage.apply(bytes);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();

        test::LogCapture log;
        auto store = makeStore();
        EXPECT_TRUE(store->list().empty());
        const QString aside = file + QStringLiteral(".corrupt-20260506-070809");
        EXPECT_EQ(store->setAsideFile(), aside);
        QFile kept(aside);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), bytes);
        EXPECT_TRUE(log.contains(QStringLiteral("could not be read; kept as ") + aside));
        // The new list works and lasts.
        ASSERT_TRUE(store->add(fixture()));
        store.reset();
        EXPECT_EQ(makeStore()->list().size(), 1u);
    }
}

TEST(ConversationHistoryTest, KeepingOffOrAnEmptyInterviewWritesNothing) {
    QTemporaryDir dir;
    auto preferences =
        std::make_shared<PreferencesStore>(QDir(dir.path()).filePath(QStringLiteral("p.ini")));
    SqliteConversationStore store(QDir(dir.path()).filePath(QStringLiteral("conversations")));
    ConversationHistory history(store, preferences);
    EXPECT_TRUE(history.keeping());

    const QDateTime t = at("2026-03-04T10:00:00.000Z");
    EXPECT_FALSE(history.keep(Conversation(0, t, t, {{"candidate", t, "  "}}, {})));
    EXPECT_FALSE(QFileInfo::exists(store.filePath()));

    ASSERT_TRUE(history.setKeeping(false));
    EXPECT_FALSE(ConversationHistory(store, preferences).keeping());
    EXPECT_FALSE(history.keep(fixture()));
    EXPECT_FALSE(QFileInfo::exists(store.filePath()));

    ASSERT_TRUE(history.setKeeping(true));
    EXPECT_TRUE(history.keep(fixture()));
    EXPECT_EQ(store.list().size(), 1u);
}

}  // namespace
}  // namespace tarvex
