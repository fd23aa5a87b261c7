#include "server/auth/token_authority.h"
#include "server/auth/account_store.h"
#include "server/auth/token_signer.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QMessageAuthenticationCode>
#include <QTemporaryDir>

#include <sqlite3.h>

using namespace tarvex::server;

namespace {

QString legacyToken(const QByteArray& account, const QByteArray& key) {
    const auto encode = [](const QByteArray& bytes) {
        return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    };
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QByteArray input =
        encode(R"({"alg":"HS256","typ":"JWT"})") + '.' +
        encode(R"({"exp":)" + QByteArray::number(now + 3600) + R"(,"iat":)" +
               QByteArray::number(now) + R"(,"iss":"tarvex-server","sub":")" + account + "\"}");
    return QString::fromLatin1(
        input + '.' +
        encode(QMessageAuthenticationCode::hash(input, key, QCryptographicHash::Sha256)));
}

struct TokenAuthorityTest : ::testing::Test {
    TokenAuthorityTest() { EXPECT_TRUE(accounts.createAccount("ana", "long enough pw")); }
    QTemporaryDir dir;
    QString path = dir.filePath("accounts.sqlite");
    AccountStore accounts{path};
    TokenSigner signer{QByteArray(32, 's')};
    TokenAuthority authority{signer, accounts};
};

}  // namespace

TEST_F(TokenAuthorityTest, AWellSignedTokenCountsOnlyWhileItsAccountVouchesForIt) {
    const QString token = *authority.issue("ana");
    EXPECT_EQ(authority.verify(token), QString("ana"));
    EXPECT_EQ(authority.issue("nobody"), std::nullopt);

    // Signed by this server for a name that has no account.
    EXPECT_EQ(authority.verify(signer.issue("ghost", 1)), std::nullopt);
    // Right account, but not its generation.
    EXPECT_EQ(authority.verify(signer.issue("ana", *accounts.tokenGeneration("ana") + 1)),
              std::nullopt);

    ASSERT_TRUE(accounts.revokeTokens("ana"));
    EXPECT_EQ(authority.verify(token), std::nullopt);
    const QString fresh = *authority.issue("ana");
    EXPECT_EQ(authority.verify(fresh), QString("ana"));

    ASSERT_TRUE(accounts.deleteAccount("ana"));
    EXPECT_EQ(authority.verify(fresh), std::nullopt);
    // A new account under the same name does not inherit the old one's tokens.
    ASSERT_TRUE(accounts.createAccount("ana", "long enough pw"));
    EXPECT_EQ(authority.verify(fresh), std::nullopt);
    EXPECT_EQ(authority.verify(token), std::nullopt);
    EXPECT_FALSE(accounts.revokeTokens("nobody"));
    EXPECT_FALSE(accounts.deleteAccount("nobody"));
}

// A database from before token generations: its accounts keep the tokens they were given, which
// carry no generation, until those are revoked.
TEST(TokenAuthorityUpgrade, TokensFromBeforeGenerationsCountUntilRevoked) {
    QTemporaryDir dir;
    const QString path = dir.filePath("accounts.sqlite");
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TABLE accounts(name TEXT PRIMARY KEY, password_hash TEXT "
                               "NOT NULL, created_at INTEGER);"
                               "INSERT INTO accounts VALUES('old', 'x', 0);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    AccountStore accounts(path);
    const TokenSigner signer(QByteArray(32, 's'));
    const TokenAuthority authority(signer, accounts);
    // A token as the server issued them before generations: no "gen" claim at all.
    const QString old = legacyToken("old", QByteArray(32, 's'));
    ASSERT_EQ(signer.verify(old), QString("old"));
    EXPECT_EQ(signer.verifyClaims(old)->generation, 0);
    EXPECT_EQ(authority.verify(old), QString("old"));
    ASSERT_TRUE(accounts.revokeTokens("old"));
    EXPECT_EQ(authority.verify(old), std::nullopt);
}
