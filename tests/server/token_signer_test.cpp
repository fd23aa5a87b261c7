#include "server/auth/token_signer.h"
#include "server/auth/signing_key.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QTemporaryDir>

#include <functional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvex::server {
namespace {

using namespace std::chrono_literals;

constexpr qint64 kStart = 1'700'000'000;

struct FakeClock {
    qint64 now = kStart;
    std::function<qint64()> fn() {
        return [this] { return now; };
    }
};

QByteArray b64url(const QByteArray& data) {
    return data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QByteArray fromB64url(const QByteArray& data) {
    return QByteArray::fromBase64(data, QByteArray::Base64UrlEncoding);
}

// A token with arbitrary header and payload JSON, HMAC-signed with `key`: what an
// attacker who knows the key (or a confused library) could produce.
QString craft(const QByteArray& header, const QByteArray& payload, const QByteArray& key,
              QCryptographicHash::Algorithm mac = QCryptographicHash::Sha256) {
    const QByteArray input = b64url(header) + '.' + b64url(payload);
    return QString::fromLatin1(input + '.' +
                               b64url(QMessageAuthenticationCode::hash(input, key, mac)));
}

QByteArray validClaims(qint64 exp = kStart + 3600) {
    return R"({"sub":"alice","iss":"tarvex-server","iat":)" + QByteArray::number(kStart) +
           R"(,"exp":)" + QByteArray::number(exp) + "}";
}

const QByteArray kHs256Header = R"({"alg":"HS256","typ":"JWT"})";

class TokenSignerTest : public ::testing::Test {
protected:
    QByteArray key_ = QByteArray(32, '\x5a');
    FakeClock clock_;
    TokenSigner signer_{key_, 1h, clock_.fn()};
};

TEST_F(TokenSignerTest, RoundTripsAccountsWithExpectedClaims) {
    for (const QString& account :
         {QString("alice"), QString("first.last-1_x@example.org"), QString::fromUtf8("zoë")}) {
        SCOPED_TRACE(account.toStdString());
        const QString token = signer_.issue(account);
        EXPECT_EQ(signer_.verify(token), account);

        const QList<QByteArray> parts = token.toLatin1().split('.');
        ASSERT_EQ(parts.size(), 3);
        const QJsonObject header = QJsonDocument::fromJson(fromB64url(parts[0])).object();
        const QJsonObject claims = QJsonDocument::fromJson(fromB64url(parts[1])).object();
        EXPECT_EQ(header.value("alg").toString(), "HS256");
        EXPECT_EQ(claims.value("sub").toString(), account);
        EXPECT_EQ(claims.value("iss").toString(), "tarvex-server");
        EXPECT_EQ(claims.value("iat").toInteger(), kStart);
        EXPECT_EQ(claims.value("exp").toInteger(), kStart + 3600);
    }
}

TEST_F(TokenSignerTest, DefaultsToThirtyDaysOnTheSystemClock) {
    const TokenSigner defaults(key_);
    const QString token = defaults.issue("bob");
    const QJsonObject claims =
        QJsonDocument::fromJson(fromB64url(token.toLatin1().split('.').value(1))).object();
    EXPECT_EQ(claims.value("exp").toInteger() - claims.value("iat").toInteger(), 30 * 86400);
    EXPECT_NEAR(claims.value("iat").toInteger(), QDateTime::currentSecsSinceEpoch(), 5);
    EXPECT_EQ(defaults.verify(token), "bob");
}

TEST_F(TokenSignerTest, ExpiresAtEndOfLifetime) {
    const QString token = signer_.issue("alice");
    clock_.now = kStart + 3599;
    EXPECT_EQ(signer_.verify(token), "alice");
    clock_.now = kStart + 3600;
    EXPECT_EQ(signer_.verify(token), std::nullopt);
    clock_.now = kStart + 10 * 365 * 86400;
    EXPECT_EQ(signer_.verify(token), std::nullopt);
}

TEST_F(TokenSignerTest, RejectsTokenSignedWithAnotherKey) {
    const TokenSigner other(QByteArray(32, '\x5b'), 1h, clock_.fn());
    EXPECT_EQ(signer_.verify(other.issue("alice")), std::nullopt);
    EXPECT_EQ(other.verify(signer_.issue("alice")), std::nullopt);
}

TEST_F(TokenSignerTest, RejectsTamperedPayloadAndSignature) {
    const QList<QByteArray> parts = signer_.issue("alice").toLatin1().split('.');
    ASSERT_EQ(parts.size(), 3);

    QByteArray claims = fromB64url(parts[1]);
    claims.replace("\"alice\"", "\"admin\"");
    ASSERT_TRUE(claims.contains("admin"));
    EXPECT_EQ(signer_.verify(QString::fromLatin1(parts[0] + '.' + b64url(claims) + '.' + parts[2])),
              std::nullopt);

    QByteArray signature = parts[2];
    signature[5] = signature[5] == 'A' ? 'B' : 'A';
    EXPECT_EQ(signer_.verify(QString::fromLatin1(parts[0] + '.' + parts[1] + '.' + signature)),
              std::nullopt);
}

TEST(TokenSignerKeyTest, RefusesKeysTooShortForHs256) {
    // libjwt decodes without verifying when given no key, so an empty key would
    // turn verify() into "accept anything".
    for (const QByteArray& key : {QByteArray(), QByteArray(16, 'k'), QByteArray(31, 'k')}) {
        EXPECT_THROW(TokenSigner{key}, std::invalid_argument) << key.size();
    }
    EXPECT_NO_THROW(TokenSigner{QByteArray(32, 'k')});
}

TEST_F(TokenSignerTest, RefusesToIssueForEmptyAccount) {
    EXPECT_THROW(signer_.issue(QString()), std::invalid_argument);
}

struct HeaderCase {
    const char* name;
    QByteArray header;
    QCryptographicHash::Algorithm mac;
    bool accepted;
};

class TokenSignerHeaderTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(TokenSignerHeaderTest, AcceptsOnlyHs256Headers) {
    const QByteArray key(32, '\x11');
    FakeClock clock;
    const TokenSigner signer(key, 1h, clock.fn());
    const QString token = craft(GetParam().header, validClaims(), key, GetParam().mac);
    EXPECT_EQ(signer.verify(token).has_value(), GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, TokenSignerHeaderTest,
    ::testing::Values(
        // The control: a hand-made token is accepted when its header is right.
        HeaderCase{"Hs256", kHs256Header, QCryptographicHash::Sha256, true},
        HeaderCase{"Hs256NoTyp", R"({"alg":"HS256"})", QCryptographicHash::Sha256, true},
        HeaderCase{"NoneWithValidMac", R"({"alg":"none","typ":"JWT"})", QCryptographicHash::Sha256,
                   false},
        HeaderCase{"NoneCapitalised", R"({"alg":"None"})", QCryptographicHash::Sha256, false},
        HeaderCase{"Hs512WithHs512Mac", R"({"alg":"HS512","typ":"JWT"})",
                   QCryptographicHash::Sha512, false},
        HeaderCase{"Hs512WithHs256Mac", R"({"alg":"HS512"})", QCryptographicHash::Sha256, false},
        HeaderCase{"Hs384WithHs384Mac", R"({"alg":"HS384"})", QCryptographicHash::Sha384, false},
        HeaderCase{"Rs256", R"({"alg":"RS256","typ":"JWT"})", QCryptographicHash::Sha256, false},
        HeaderCase{"LowercaseHs256", R"({"alg":"hs256"})", QCryptographicHash::Sha256, false},
        HeaderCase{"MissingAlg", R"({"typ":"JWT"})", QCryptographicHash::Sha256, false},
        HeaderCase{"AlgNotString", R"({"alg":["HS256"]})", QCryptographicHash::Sha256, false},
        HeaderCase{"HeaderNotObject", R"("HS256")", QCryptographicHash::Sha256, false},
        HeaderCase{"HeaderNotJson", "HS256", QCryptographicHash::Sha256, false}),
    [](const ::testing::TestParamInfo<HeaderCase>& p) { return std::string(p.param.name); });

TEST(TokenSignerUnsignedTest, RejectsUnsignedAlgNoneTokens) {
    const QByteArray key(32, '\x11');
    FakeClock clock;
    const TokenSigner signer(key, 1h, clock.fn());
    const QByteArray unsignedToken =
        b64url(R"({"alg":"none","typ":"JWT"})") + '.' + b64url(validClaims());
    EXPECT_EQ(signer.verify(QString::fromLatin1(unsignedToken + '.')), std::nullopt);
    EXPECT_EQ(signer.verify(QString::fromLatin1(unsignedToken)), std::nullopt);
    // Same claims, signed properly: proves the claims themselves were acceptable.
    EXPECT_EQ(signer.verify(craft(kHs256Header, validClaims(), key)), "alice");
}

struct ClaimsCase {
    const char* name;
    QByteArray claims;
    bool accepted;
};

class TokenSignerClaimsTest : public ::testing::TestWithParam<ClaimsCase> {};

TEST_P(TokenSignerClaimsTest, RequiresSubjectIssuerAndFutureExpiry) {
    const QByteArray key(32, '\x22');
    FakeClock clock;
    const TokenSigner signer(key, 1h, clock.fn());
    EXPECT_EQ(signer.verify(craft(kHs256Header, GetParam().claims, key)).has_value(),
              GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P(
    Claims, TokenSignerClaimsTest,
    ::testing::Values(
        ClaimsCase{"Valid", validClaims(), true},
        ClaimsCase{"NoIat", R"({"sub":"alice","iss":"tarvex-server","exp":9999999999})", true},
        ClaimsCase{"NoExp", R"({"sub":"alice","iss":"tarvex-server","iat":1700000000})", false},
        ClaimsCase{"ExpAsString", R"({"sub":"alice","iss":"tarvex-server","exp":"9999999999"})",
                   false},
        ClaimsCase{"ExpPast", validClaims(kStart - 1), false},
        ClaimsCase{"ExpNow", validClaims(kStart), false},
        ClaimsCase{"NoSub", R"({"iss":"tarvex-server","exp":9999999999})", false},
        ClaimsCase{"EmptySub", R"({"sub":"","iss":"tarvex-server","exp":9999999999})", false},
        ClaimsCase{"SubNotString", R"({"sub":42,"iss":"tarvex-server","exp":9999999999})", false},
        ClaimsCase{"NoIss", R"({"sub":"alice","exp":9999999999})", false},
        ClaimsCase{"ForeignIss", R"({"sub":"alice","iss":"someone-else","exp":9999999999})", false},
        ClaimsCase{"NotJson", "sub=alice", false}),
    [](const ::testing::TestParamInfo<ClaimsCase>& p) { return std::string(p.param.name); });

struct MalformedCase {
    const char* name;
    std::function<QString(const QString& valid)> make;
};

class TokenSignerMalformedTest : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(TokenSignerMalformedTest, RejectsWithoutCrashing) {
    FakeClock clock;
    const TokenSigner signer(QByteArray(32, '\x33'), 1h, clock.fn());
    const QString valid = signer.issue("alice");
    ASSERT_EQ(signer.verify(valid), "alice");
    EXPECT_EQ(signer.verify(GetParam().make(valid)), std::nullopt);
}

QString part(const QString& token, int i) {
    return token.section('.', i, i);
}

INSTANTIATE_TEST_SUITE_P(
    Malformed, TokenSignerMalformedTest,
    ::testing::Values(
        MalformedCase{"Empty", [](const QString&) { return QString(); }},
        MalformedCase{"OnlyDots", [](const QString&) { return QString(".."); }},
        MalformedCase{"TwoParts", [](const QString& v) { return part(v, 0) + '.' + part(v, 1); }},
        MalformedCase{"TrailingDot", [](const QString& v) { return v + '.'; }},
        MalformedCase{"FourParts", [](const QString& v) { return v + ".AAAA"; }},
        MalformedCase{"EmptyPayload",
                      [](const QString& v) { return part(v, 0) + ".." + part(v, 2); }},
        MalformedCase{"PaddedSignature", [](const QString& v) { return v + '='; }},
        MalformedCase{
            "StandardBase64Chars",
            [](const QString& v) { return QString(v).replace('-', '+').replace('_', '/') + "+/"; }},
        MalformedCase{"BadBase64Header",
                      [](const QString& v) { return "$$$$" + v.mid(v.indexOf('.')); }},
        MalformedCase{"Whitespace", [](const QString& v) { return ' ' + v; }},
        MalformedCase{"NonAscii", [](const QString& v) { return v + QString::fromUtf8("é"); }},
        MalformedCase{"NulInside",
                      [](const QString& v) {
                          return part(v, 0) + QChar(0) + '.' + part(v, 1) + '.' + part(v, 2);
                      }},
        MalformedCase{"GarbageParts", [](const QString&) { return QString("abc.def.ghi"); }},
        MalformedCase{"Huge", [](const QString& v) { return v + QString(9000, 'A'); }}),
    [](const ::testing::TestParamInfo<MalformedCase>& p) { return std::string(p.param.name); });

TEST(TokenSignerSizeTest, RefusesSignedTokensOverEightKiB) {
    const QByteArray key(32, '\x44');
    FakeClock clock;
    const TokenSigner signer(key, 1h, clock.fn());
    auto tokenWithPadding = [&](int n) {
        return craft(kHs256Header,
                     R"({"sub":"alice","iss":"tarvex-server","exp":9999999999,"pad":")" +
                         QByteArray(n, 'x') + "\"}",
                     key);
    };
    // Start just short of the limit (base64 grows 4 characters per 3 bytes).
    int n = (TokenSigner::kMaxTokenSize - tokenWithPadding(0).size()) * 3 / 4 - 16;
    while (tokenWithPadding(n + 1).size() <= TokenSigner::kMaxTokenSize) ++n;
    const QString largest = tokenWithPadding(n);
    const QString tooLarge = tokenWithPadding(n + 1);
    ASSERT_LE(largest.size(), 8192);
    ASSERT_GT(largest.size(), 8180);
    ASSERT_GT(tooLarge.size(), 8192);
    EXPECT_EQ(signer.verify(largest), "alice");
    EXPECT_EQ(signer.verify(tooLarge), std::nullopt);
}

// --- Signing key file ---

class UmaskGuard {
public:
    explicit UmaskGuard(mode_t mask) : previous_(::umask(mask)) {}
    ~UmaskGuard() { ::umask(previous_); }

private:
    mode_t previous_;
};

mode_t modeOf(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

void writeFile(const QString& path, const QByteArray& data, mode_t mode) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(data), data.size());
    file.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

TEST(SigningKeyTest, CreatesPrivateKeyAndReusesIt) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString dataDir = tmp.filePath("var/lib/tarvex");
    const QString keyPath = dataDir + "/signing.key";

    QByteArray key;
    {
        // A permissive umask must not leak into the key's permissions.
        UmaskGuard umask(0);
        key = loadOrCreateSigningKey(dataDir);
    }
    ASSERT_EQ(key.size(), 32);
    EXPECT_NE(key, QByteArray(32, '\0'));
    EXPECT_EQ(modeOf(keyPath), 0600);
    EXPECT_EQ(modeOf(dataDir), 0700);
    QFile file(keyPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), key);
    EXPECT_EQ(QDir(dataDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"signing.key"})
        << "no temporary files are left behind";

    EXPECT_EQ(loadOrCreateSigningKey(dataDir), key);
    EXPECT_EQ(loadOrCreateSigningKey(dataDir + "/"), key);

    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    EXPECT_NE(loadOrCreateSigningKey(other.path()), key);
}

TEST(SigningKeyTest, KeepsExistingDataDirPermissions) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(tmp.path()).constData(), 0750), 0);
    const QByteArray key(32, '\x07');
    writeFile(tmp.filePath("signing.key"), key, 0600);
    EXPECT_EQ(loadOrCreateSigningKey(tmp.path()), key);
    EXPECT_EQ(modeOf(tmp.path()), 0750);
}

struct BadKeyCase {
    const char* name;
    std::function<void(const QString& dataDir)> setup;
    const char* messageMentions;
};

class SigningKeyRejectTest : public ::testing::TestWithParam<BadKeyCase> {};

const QByteArray kPlantedKey = "0123456789abcdef0123456789ABCDEF";

TEST_P(SigningKeyRejectTest, ThrowsWithoutRevealingOrReplacingKey) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString dataDir = tmp.filePath("data");
    ASSERT_TRUE(QDir().mkpath(dataDir));
    GetParam().setup(dataDir);
    const QString keyPath = dataDir + "/signing.key";
    const mode_t modeBefore = modeOf(keyPath);

    try {
        loadOrCreateSigningKey(dataDir);
        FAIL() << "expected std::runtime_error";
    } catch (const std::runtime_error& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find(GetParam().messageMentions), std::string::npos) << message;
        EXPECT_EQ(message.find(kPlantedKey.toStdString()), std::string::npos) << message;
    }
    EXPECT_EQ(modeOf(keyPath), modeBefore) << "the existing file is left alone";
}

INSTANTIATE_TEST_SUITE_P(
    BadKeyFiles, SigningKeyRejectTest,
    ::testing::Values(
        BadKeyCase{"GroupReadable",
                   [](const QString& d) { writeFile(d + "/signing.key", kPlantedKey, 0640); },
                   "owner only"},
        BadKeyCase{"WorldReadable",
                   [](const QString& d) { writeFile(d + "/signing.key", kPlantedKey, 0644); },
                   "owner only"},
        BadKeyCase{"WorldWritableOnly",
                   [](const QString& d) { writeFile(d + "/signing.key", kPlantedKey, 0602); },
                   "owner only"},
        BadKeyCase{"Empty", [](const QString& d) { writeFile(d + "/signing.key", {}, 0600); },
                   "wrong size"},
        BadKeyCase{
            "TooShort",
            [](const QString& d) { writeFile(d + "/signing.key", kPlantedKey.left(31), 0600); },
            "wrong size"},
        BadKeyCase{"TooLong",
                   [](const QString& d) { writeFile(d + "/signing.key", kPlantedKey + 'x', 0600); },
                   "wrong size"},
        BadKeyCase{"Symlink",
                   [](const QString& d) {
                       writeFile(d + "/elsewhere.key", kPlantedKey, 0600);
                       ASSERT_TRUE(QFile::link(d + "/elsewhere.key", d + "/signing.key"));
                   },
                   "signing key"},
        BadKeyCase{"Directory", [](const QString& d) { ASSERT_TRUE(QDir(d).mkdir("signing.key")); },
                   "not a regular file"}),
    [](const ::testing::TestParamInfo<BadKeyCase>& p) { return std::string(p.param.name); });

TEST(SigningKeyTest, RefusesDataDirThatIsAFile) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    writeFile(tmp.filePath("data"), "not a directory", 0600);
    EXPECT_THROW(loadOrCreateSigningKey(tmp.filePath("data")), std::runtime_error);
}

}  // namespace
}  // namespace tarvex::server
