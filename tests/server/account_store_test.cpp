#include "server/auth/account_store.h"

#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tarvex::server {
namespace {

// Every successful create or any verify costs one Argon2id hash (~64 MiB, tens
// of milliseconds), so these tests hash sparingly.

mode_t modeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

class AccountStoreTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tmp_.isValid()); }
    QString dbPath() const { return tmp_.filePath("accounts.sqlite"); }

    QTemporaryDir tmp_;
};

TEST_F(AccountStoreTest, CreatesAndVerifiesAccounts) {
    AccountStore store(dbPath());
    ASSERT_TRUE(store.createAccount("alice", "correct horse"));
    EXPECT_TRUE(store.exists("alice"));
    EXPECT_TRUE(store.exists("  alice\t"));
    EXPECT_FALSE(store.exists("bob"));
    EXPECT_FALSE(store.exists("Alice")) << "names are case-sensitive";

    EXPECT_TRUE(store.verify("alice", "correct horse"));
    EXPECT_TRUE(store.verify(" alice ", "correct horse"));
    EXPECT_FALSE(store.verify("alice", "correct horse ")) << "passwords are used exactly as given";
    EXPECT_FALSE(store.verify("alice", "wrong password"));
    EXPECT_FALSE(store.verify("bob", "correct horse"));
}

TEST_F(AccountStoreTest, RefusesDuplicateNamesAndKeepsOriginalPassword) {
    AccountStore store(dbPath());
    ASSERT_TRUE(store.createAccount("alice", "first password"));
    EXPECT_FALSE(store.createAccount("alice", "second password"));
    EXPECT_FALSE(store.createAccount("  alice  ", "second password"));
    EXPECT_TRUE(store.verify("alice", "first password"));
    EXPECT_FALSE(store.verify("alice", "second password"));
}

TEST(AccountStoreSetUp, TwoProgramsOpeningANewFileAtOnceBothSucceed) {
    // Two `--create-user` runs on a fresh data folder set up the same file together.
    for (int round = 0; round < 20; ++round) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("accounts.sqlite"));
        std::atomic<int> ready{0};
        std::atomic<int> failures{0};
        std::string lastError;
        std::mutex errorMutex;
        auto open = [&] {
            ++ready;
            while (ready.load() < 2) {
            }
            try {
                tarvex::server::AccountStore store(path);
            } catch (const std::exception& e) {
                ++failures;
                std::lock_guard lock(errorMutex);
                lastError = e.what();
            }
        };
        std::thread first(open);
        std::thread second(open);
        first.join();
        second.join();
        ASSERT_EQ(failures.load(), 0) << "round " << round << ": " << lastError;
        tarvex::server::AccountStore reopened(path);
        EXPECT_TRUE(
            reopened.createAccount(QStringLiteral("ana"), QStringLiteral("a long password")));
    }
}

TEST_F(AccountStoreTest, PersistsAcrossReopen) {
    {
        AccountStore store(dbPath());
        ASSERT_TRUE(store.createAccount("alice", "correct horse"));
    }
    const AccountStore reopened(dbPath());
    EXPECT_TRUE(reopened.exists("alice"));
    EXPECT_TRUE(reopened.verify("alice", "correct horse"));
}

struct NameCase {
    const char* name;
    QString account;
    bool valid;
};

class AccountNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(AccountNameTest, ValidatesNames) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    AccountStore store(tmp.filePath("accounts.sqlite"));
    EXPECT_EQ(store.createAccount(GetParam().account, "long enough password"), GetParam().valid);
    EXPECT_EQ(store.exists(GetParam().account), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(
    Names, AccountNameTest,
    ::testing::Values(NameCase{"SingleChar", "a", true},
                      NameCase{"AllAllowedChars", "Ab9.x_y-z@host.org", true},
                      NameCase{"SixtyFourChars", QString(64, 'n'), true},
                      NameCase{"SixtyFourAfterTrim", "  " + QString(64, 'n') + "\n", true},
                      NameCase{"Empty", "", false}, NameCase{"Blank", " \t ", false},
                      NameCase{"SixtyFiveChars", QString(65, 'n'), false},
                      NameCase{"InnerSpace", "ali ce", false}, NameCase{"Slash", "al/ice", false},
                      NameCase{"Plus", "alice+x", false}, NameCase{"Colon", "alice:x", false},
                      NameCase{"Accented", QString::fromUtf8("zoë"), false},
                      NameCase{"FullwidthLetters", QString::fromUtf8("ａｌｉｃｅ"), false},
                      NameCase{"Newline", "ali\nce", false},
                      NameCase{"Nul", QString("ali") + QChar(0) + "ce", false}),
    [](const ::testing::TestParamInfo<NameCase>& p) { return std::string(p.param.name); });

struct PasswordCase {
    const char* name;
    QString password;
    bool valid;
};

class AccountPasswordTest : public ::testing::TestWithParam<PasswordCase> {};

TEST_P(AccountPasswordTest, BoundsPasswordBytes) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    AccountStore store(tmp.filePath("accounts.sqlite"));
    EXPECT_EQ(store.createAccount("alice", GetParam().password), GetParam().valid);
    EXPECT_EQ(store.exists("alice"), GetParam().valid);
    if (GetParam().valid) {
        EXPECT_TRUE(store.verify("alice", GetParam().password));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Passwords, AccountPasswordTest,
    ::testing::Values(PasswordCase{"Empty", "", false},
                      PasswordCase{"SevenBytes", "1234567", false},
                      PasswordCase{"EightBytes", "12345678", true},
                      // Limits count UTF-8 bytes, not characters.
                      PasswordCase{"FourTwoByteChars", QString::fromUtf8("ääää"), true},
                      PasswordCase{"SevenBytesFourChars", QString::fromUtf8("äääa"), false},
                      PasswordCase{"KiB", QString(1024, 'p'), true},
                      PasswordCase{"KiBPlusOne", QString(1025, 'p'), false},
                      PasswordCase{"KiBInTwoByteChars", QString(513, QChar(0xe4)), false}),
    [](const ::testing::TestParamInfo<PasswordCase>& p) { return std::string(p.param.name); });

TEST_F(AccountStoreTest, SqlLookingNamesAreRefusedOrStoredLiterally) {
    AccountStore store(dbPath());
    ASSERT_TRUE(store.createAccount("alice", "alice password"));

    for (const QString& name :
         {QString("alice' --"), QString("' OR '1'='1"), QString("x'); DROP TABLE accounts; --"),
          QString("alice\" OR 1=1 --")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(store.createAccount(name, "some password"));
        EXPECT_FALSE(store.exists(name));
    }
    // Built-in-SQL would let this one log in as alice.
    EXPECT_FALSE(store.verify("alice' --", "alice password"));

    // Dashes are legal in names: the comment marker is just part of the name.
    ASSERT_TRUE(store.createAccount("alice--", "other password"));
    EXPECT_TRUE(store.verify("alice--", "other password"));
    EXPECT_TRUE(store.verify("alice", "alice password"));
    EXPECT_FALSE(store.verify("alice", "other password"));
}

TEST_F(AccountStoreTest, UnknownAndInvalidNamesCostAHashCheckLikeAWrongPassword) {
    AccountStore store(dbPath());
    ASSERT_TRUE(store.createAccount("alice", "correct horse"));
    struct Attempt {
        const char* name;
        bool expected;
    };
    const Attempt attempts[] = {
        {"alice", false}, {"nobody", false}, {"no body!", false}, {"alice", true}};
    for (const Attempt& a : attempts) {
        const std::size_t before = store.hashChecks();
        EXPECT_EQ(store.verify(a.name, a.expected ? "correct horse" : "wrong password"), a.expected)
            << a.name;
        // The same work whether or not the name exists, so timing does not reveal accounts.
        EXPECT_EQ(store.hashChecks(), before + 1) << a.name;
    }
}

class UmaskGuard {
public:
    explicit UmaskGuard(mode_t mask) : previous_(::umask(mask)) {}
    ~UmaskGuard() { ::umask(previous_); }

private:
    mode_t previous_;
};

TEST_F(AccountStoreTest, DatabaseFileIsOwnerOnly) {
    {
        UmaskGuard umask(0);
        AccountStore store(dbPath());
        EXPECT_EQ(modeOf(dbPath()), 0600);
        ASSERT_TRUE(store.createAccount("alice", "correct horse"));
        EXPECT_EQ(modeOf(dbPath()), 0600);
    }
    EXPECT_EQ(modeOf(dbPath()), 0600);
}

TEST_F(AccountStoreTest, TightensExistingDatabasePermissions) {
    { AccountStore store(dbPath()); }
    ASSERT_EQ(::chmod(QFile::encodeName(dbPath()).constData(), 0644), 0);
    const AccountStore reopened(dbPath());
    EXPECT_EQ(modeOf(dbPath()), 0600);
    EXPECT_FALSE(reopened.exists("alice"));
}

struct OpenFailureCase {
    const char* name;
    std::function<QString(const QTemporaryDir& tmp)> path;
};

class AccountStoreOpenTest : public ::testing::TestWithParam<OpenFailureCase> {};

TEST_P(AccountStoreOpenTest, ThrowsWhenDatabaseCannotBeOpened) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString path = GetParam().path(tmp);
    EXPECT_THROW(AccountStore{path}, std::runtime_error);
}

INSTANTIATE_TEST_SUITE_P(
    OpenFailures, AccountStoreOpenTest,
    ::testing::Values(OpenFailureCase{"MissingDirectory",
                                      [](const QTemporaryDir& dir) {
                                          return dir.filePath("missing/accounts.sqlite");
                                      }},
                      OpenFailureCase{"PathIsDirectory",
                                      [](const QTemporaryDir& dir) { return dir.path(); }},
                      OpenFailureCase{"EmptyPath", [](const QTemporaryDir&) { return QString(); }},
                      OpenFailureCase{"NotADatabase",
                                      [](const QTemporaryDir& dir) {
                                          QFile file(dir.filePath("accounts.sqlite"));
                                          if (file.open(QIODevice::WriteOnly))
                                              file.write(QByteArray(4096, 'x'));
                                          return file.fileName();
                                      }}),
    [](const ::testing::TestParamInfo<OpenFailureCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tarvex::server
