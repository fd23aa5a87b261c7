#include "server/auth/device_cookies.h"
#include "server/auth/token_signer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QList>

#include <functional>
#include <string>

namespace tarvex::server {
namespace {

using namespace std::chrono_literals;

constexpr qint64 kStart = 1'700'000'000;

struct Clock {
    qint64 now = kStart;
    std::function<qint64()> fn() {
        return [this] { return now; };
    }
};

TEST(DeviceCookies, AnIssuedCookieNamesItsAccountAndAFreshDevice) {
    Clock clock;
    const DeviceCookies cookies(QByteArray(32, 'k'), 180 * 24h, clock.fn());
    const QByteArray first = cookies.issue("ana.b@x");
    const QByteArray second = cookies.issue("ana.b@x");
    const auto a = cookies.verify(first);
    const auto b = cookies.verify(second);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->account, "ana.b@x");
    EXPECT_EQ(a->issuedAt, kStart);
    EXPECT_EQ(a->deviceId.size(), 22) << "16 random bytes, base64url";
    EXPECT_NE(a->deviceId, b->deviceId);
    EXPECT_EQ(DeviceCookies::cookieFrom("x=1; tarvex_device=" + first + "; y=2"), first);
}

TEST(DeviceCookies, ACookieLastsItsLifetimeAndNoLonger) {
    Clock clock;
    const DeviceCookies cookies(QByteArray(32, 'k'), 180 * 24h, clock.fn());
    const QByteArray value = cookies.issue("ana");
    clock.now += 180 * 24 * 3600 - 1;
    EXPECT_TRUE(cookies.verify(value));
    clock.now += 1;
    EXPECT_FALSE(cookies.verify(value));
    // One issued well after now was not issued by this clock.
    clock.now = kStart - 3600;
    EXPECT_FALSE(cookies.verify(value));
}

struct Tampering {
    const char* name;
    std::function<QByteArray(const QByteArray&)> change;
};

class DeviceCookieTampering : public ::testing::TestWithParam<Tampering> {};

TEST_P(DeviceCookieTampering, IsRefused) {
    const DeviceCookies cookies(QByteArray(32, 'k'));
    const QByteArray good = cookies.issue("ana");
    ASSERT_TRUE(cookies.verify(good));
    EXPECT_FALSE(cookies.verify(GetParam().change(good)));
}

QByteArray withPart(const QByteArray& value, int index, const QByteArray& part) {
    QList<QByteArray> parts = value.split('.');
    parts[index] = part;
    return parts.join('.');
}

INSTANTIATE_TEST_SUITE_P(
    Changes, DeviceCookieTampering,
    ::testing::Values(
        Tampering{"signatureAltered",
                  [](const QByteArray& v) {
                      QByteArray changed = v;
                      const qsizetype at = changed.size() - 3;
                      changed[at] = changed[at] == 'A' ? 'B' : 'A';
                      return changed;
                  }},
        Tampering{"otherAccount",
                  [](const QByteArray& v) {
                      return withPart(v, 1,
                                      QByteArray("bob").toBase64(QByteArray::Base64UrlEncoding |
                                                                 QByteArray::OmitTrailingEquals));
                  }},
        Tampering{"laterIssue", [](const QByteArray& v) { return withPart(v, 3, "1999999999"); }},
        Tampering{"otherDevice",
                  [](const QByteArray& v) { return withPart(v, 2, QByteArray(22, 'A')); }},
        Tampering{
            "signedWithAnotherKey",
            [](const QByteArray&) { return DeviceCookies(QByteArray(32, 'x')).issue("ana"); }},
        Tampering{"noSignature", [](const QByteArray& v) { return v.left(v.lastIndexOf('.')); }},
        Tampering{"extraPart", [](const QByteArray& v) { return "1." + v; }},
        Tampering{"empty", [](const QByteArray&) { return QByteArray(); }},
        Tampering{
            "overlong",
            [](const QByteArray& v) { return v + QByteArray(DeviceCookies::kMaxValueSize, 'A'); }}),
    [](const auto& p) { return std::string(p.param.name); });

// The key comes from the server's signing key: a restart keeps the cookies good, a server with
// another key refuses them, and the key is neither the signing key nor any other derived key.
TEST(DeviceCookies, TheKeyIsDerivedFromTheSigningKey) {
    const TokenSigner signer(QByteArray(32, 's'));
    const QByteArray value = DeviceCookies::forSigner(signer).issue("ana");
    EXPECT_TRUE(DeviceCookies::forSigner(TokenSigner(QByteArray(32, 's'))).verify(value));
    EXPECT_FALSE(DeviceCookies::forSigner(TokenSigner(QByteArray(32, 't'))).verify(value));
    EXPECT_FALSE(DeviceCookies(QByteArray(32, 's')).verify(value)) << "not the signing key itself";
    EXPECT_EQ(signer.derivedKey("a").size(), 32);
    EXPECT_NE(signer.derivedKey("a"), signer.derivedKey("b"));
    EXPECT_EQ(signer.derivedKey("a"), TokenSigner(QByteArray(32, 's')).derivedKey("a"));
}

TEST(DeviceCookies, TheCookieIsHiddenFromScriptsAndOtherSites) {
    const DeviceCookies cookies(QByteArray(32, 'k'));
    EXPECT_THAT(cookies.setCookieHeader("v").toStdString(),
                ::testing::AllOf(
                    ::testing::StartsWith("tarvex_device=v;"), ::testing::HasSubstr("HttpOnly"),
                    ::testing::HasSubstr("SameSite=Strict"), ::testing::HasSubstr("Path=/auth;"),
                    ::testing::HasSubstr("Max-Age=15552000")));
    EXPECT_EQ(DeviceCookies::cookieFrom("tarvex_device_old=1; tarvex_signin=2"), std::nullopt);
    EXPECT_THROW(DeviceCookies(QByteArray(31, 'k')), std::invalid_argument);
}

}  // namespace
}  // namespace tarvex::server
