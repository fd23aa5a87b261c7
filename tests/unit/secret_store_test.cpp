#include "app/platform/preferences/preferences_store.h"
#include "app/platform/secrets/keychain_secret_store.h"
#include "app/server_link/auth_token_store.h"
#include "tests/support/await.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMap>
#include <QTemporaryDir>

using namespace tarvex;
using tarvex::test::await;

// The test environment points D-Bus at nowhere, so no credential store answers
// and the owner-only file must take the secret.
TEST(KeychainSecretStore, FallsBackToTheOwnerOnlyFileAndNeverLogsTheSecret) {
    QTemporaryDir dir;
    auto prefs = std::make_shared<PreferencesStore>(dir.filePath("tarvex.ini"));
    KeychainSecretStore store("tarvex-test", prefs);

    static QStringList* logs = nullptr;
    QStringList captured;
    logs = &captured;
    auto previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& m) { logs->append(m); });

    const QString secret = "header.payload.signature-0123456789";
    EXPECT_TRUE(await(store.write("tarvex.token", secret)));
    EXPECT_EQ(await(store.read("tarvex.token")), secret);
    EXPECT_EQ(captured.filter("[secret_store]").size(), 1) << "the fallback is announced once";
    KeychainSecretStore other("tarvex-test", prefs);
    EXPECT_EQ(await(other.read("tarvex.token")), secret) << "another instance reads it back";
    qInstallMessageHandler(previous);

    const auto perms = QFile::permissions(prefs->filePath());
    EXPECT_FALSE(perms & (QFileDevice::ReadGroup | QFileDevice::ReadOther));
    for (const QString& line : captured) EXPECT_FALSE(line.contains(secret)) << line.toStdString();

    EXPECT_TRUE(await(store.remove("tarvex.token")));
    EXPECT_EQ(await(store.read("tarvex.token")), std::nullopt);
    EXPECT_FALSE(prefs->contains("tarvex.token"));
}

namespace {

// A credential store that answers every operation with a set outcome and remembers what it holds.
struct ScriptedKeychain final : KeychainAccess {
    KeychainResult::Status next = KeychainResult::Status::ok;
    QMap<QString, QString>* held = nullptr;

    QCoro::Task<KeychainResult> read(QString key) override {
        if (next != KeychainResult::Status::ok) co_return KeychainResult{next, "scripted"};
        if (!held->contains(key)) co_return KeychainResult{KeychainResult::Status::notFound, {}};
        co_return KeychainResult{KeychainResult::Status::ok, held->value(key)};
    }
    QCoro::Task<KeychainResult> write(QString key, QString value) override {
        if (next == KeychainResult::Status::ok) held->insert(key, value);
        co_return KeychainResult{next, next == KeychainResult::Status::ok ? QString() : "denied"};
    }
    QCoro::Task<KeychainResult> remove(QString key) override {
        if (next == KeychainResult::Status::ok) held->remove(key);
        co_return KeychainResult{next, {}};
    }
};

struct WriteCase {
    const char* name;
    KeychainResult::Status status;
    bool written;
    bool inKeychain;
    bool inFile;
};

class KeychainWriteTest : public ::testing::TestWithParam<WriteCase> {};

}  // namespace

// Only a credential store that cannot be reached sends the secret to the owner-only file; one
// that answers and refuses leaves the secret unwritten and says so.
TEST_P(KeychainWriteTest, FallsBackOnlyWhenNoStoreAnswers) {
    const WriteCase& c = GetParam();
    QTemporaryDir dir;
    auto prefs = std::make_shared<PreferencesStore>(dir.filePath("tarvex.ini"));
    QMap<QString, QString> held;
    auto keychain = std::make_unique<ScriptedKeychain>();
    keychain->held = &held;
    keychain->next = c.status;
    KeychainSecretStore store("tarvex-test", prefs, std::move(keychain));

    EXPECT_EQ(await(store.write("tarvex.token", "a.b.c")), c.written);
    EXPECT_EQ(held.contains("tarvex.token"), c.inKeychain);
    EXPECT_EQ(prefs->contains("tarvex.token"), c.inFile);
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeychainWriteTest,
    ::testing::Values(WriteCase{"Stored", KeychainResult::Status::ok, true, true, false},
                      WriteCase{"NoStore", KeychainResult::Status::unreachable, true, false, true},
                      WriteCase{"Refused", KeychainResult::Status::refused, false, false, false}),
    [](const auto& p) { return std::string(p.param.name); });

// A successful write to the credential store removes the copy an earlier fallback left.
TEST(KeychainSecretStore, MovingToTheCredentialStoreDropsTheFileCopy) {
    QTemporaryDir dir;
    auto prefs = std::make_shared<PreferencesStore>(dir.filePath("tarvex.ini"));
    ASSERT_TRUE(prefs->setString("tarvex.token", "old.file.copy"));
    QMap<QString, QString> held;
    auto keychain = std::make_unique<ScriptedKeychain>();
    keychain->held = &held;
    KeychainSecretStore store("tarvex-test", prefs, std::move(keychain));

    EXPECT_TRUE(await(store.write("tarvex.token", "new.token.value")));
    EXPECT_FALSE(prefs->contains("tarvex.token"));
    EXPECT_EQ(await(store.read("tarvex.token")), QString("new.token.value"));
}

// A preferences file that holds a secret and that others can read is limited to its owner as
// soon as the token store reads it at start, whether or not a credential store answers; a file
// without a secret keeps its permissions.
TEST(KeychainSecretStore, TheStartsReadLimitsAFileHoldingASecretToItsOwner) {
    const auto readable = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                          QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const struct {
        const char* name;
        KeychainResult::Status keychain;
        bool secretInFile;
        QFileDevice::Permissions expected;
    } cases[] = {
        {"no credential store", KeychainResult::Status::unreachable, true, ownerOnly},
        {"a stale copy beside the credential store", KeychainResult::Status::ok, true, ownerOnly},
        {"no secret in the file", KeychainResult::Status::unreachable, false, readable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        auto prefs = std::make_shared<PreferencesStore>(dir.filePath("tarvex.ini"));
        ASSERT_TRUE(prefs->setString("app.language", "en"));
        if (c.secretInFile) {
            ASSERT_TRUE(prefs->setString("tarvex.token", "file.copy.sig"));
        }
        ASSERT_TRUE(QFile::setPermissions(prefs->filePath(), readable));
        QMap<QString, QString> held{{"tarvex.token", "a.b.c"}};
        auto keychain = std::make_unique<ScriptedKeychain>();
        keychain->held = &held;
        keychain->next = c.keychain;
        auto store =
            std::make_shared<KeychainSecretStore>("tarvex-test", prefs, std::move(keychain));
        AuthTokenStore tokens(store);
        await(tokens.init());
        EXPECT_EQ(tokens.isSignedIn(), c.secretInFile) << "the secret still reads back";
        // Qt also reports the current user's bits; only the owner, group and other ones count.
        EXPECT_EQ(QFile::permissions(prefs->filePath()) & readable, c.expected);
    }
}
