#include "server/auth/device_cookies.h"

#include "server/auth/token_signer.h"

#include <QDateTime>
#include <QList>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <stdexcept>

namespace tarvex::server {

namespace {

constexpr auto kBase64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
constexpr char kVersion[] = "1";
constexpr int kDeviceIdBytes = 16;
// A cookie issued a little "later" than now is a clock step back, not a forgery.
constexpr qint64 kClockSkewSeconds = 60;

bool equalInConstantTime(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

std::optional<QByteArray> fromBase64Url(const QByteArray& text) {
    auto decoded = QByteArray::fromBase64Encoding(
        text, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    // One value, one spelling: a re-encoding must give the same text.
    if (decoded.decoded.toBase64(kBase64Url) != text) return std::nullopt;
    return std::move(decoded.decoded);
}

}  // namespace

DeviceCookies::DeviceCookies(QByteArray key, std::chrono::seconds lifetime,
                             std::function<qint64()> nowSeconds)
    : key_(std::move(key)), lifetime_(lifetime), now_(std::move(nowSeconds)) {
    if (key_.size() < 32) throw std::invalid_argument("device cookie key must be 32 bytes or more");
    if (lifetime_.count() < 1)
        throw std::invalid_argument("device cookie lifetime must be positive");
    if (!now_) now_ = [] { return QDateTime::currentSecsSinceEpoch(); };
}

DeviceCookies DeviceCookies::forSigner(const TokenSigner& signer, std::chrono::seconds lifetime,
                                       std::function<qint64()> nowSeconds) {
    return DeviceCookies(signer.derivedKey("device cookies"), lifetime, std::move(nowSeconds));
}

QByteArray DeviceCookies::mac(const QByteArray& signedPart) const {
    return QMessageAuthenticationCode::hash(signedPart, key_, QCryptographicHash::Sha256)
        .toBase64(kBase64Url);
}

QByteArray DeviceCookies::issue(const QString& account) const {
    QByteArray id(kDeviceIdBytes, '\0');
    QRandomGenerator::system()->generate(id.begin(), id.end());
    const QByteArray signedPart = QByteArray(kVersion) + '.' +
                                  account.toUtf8().toBase64(kBase64Url) + '.' +
                                  id.toBase64(kBase64Url) + '.' + QByteArray::number(now_());
    return signedPart + '.' + mac(signedPart);
}

std::optional<DeviceCookie> DeviceCookies::verify(const QByteArray& value) const {
    if (value.isEmpty() || value.size() > kMaxValueSize) return std::nullopt;
    const qsizetype lastDot = value.lastIndexOf('.');
    if (lastDot <= 0) return std::nullopt;
    const QByteArray signedPart = value.left(lastDot);
    if (!equalInConstantTime(mac(signedPart), value.mid(lastDot + 1))) return std::nullopt;

    const QList<QByteArray> parts = signedPart.split('.');
    if (parts.size() != 4 || parts[0] != kVersion) return std::nullopt;
    const std::optional<QByteArray> account = fromBase64Url(parts[1]);
    const std::optional<QByteArray> id = fromBase64Url(parts[2]);
    bool ok = false;
    const qint64 issuedAt = parts[3].toLongLong(&ok);
    if (!account || account->isEmpty() || !id || id->size() != kDeviceIdBytes || !ok)
        return std::nullopt;
    const qint64 now = now_();
    if (issuedAt > now + kClockSkewSeconds || now - issuedAt >= lifetime_.count())
        return std::nullopt;
    return DeviceCookie{QString::fromUtf8(*account), parts[2], issuedAt};
}

QByteArray DeviceCookies::setCookieHeader(const QByteArray& value) const {
    return QByteArray(kCookieName) + '=' + value +
           "; Path=/auth; Max-Age=" + QByteArray::number(qint64(lifetime_.count())) +
           "; HttpOnly; SameSite=Strict";
}

std::optional<QByteArray> DeviceCookies::cookieFrom(const QByteArray& cookieHeader) {
    const QByteArray prefix = QByteArray(kCookieName) + '=';
    for (const QByteArray& part : cookieHeader.split(';')) {
        const QByteArray pair = part.trimmed();
        if (pair.startsWith(prefix) && pair.size() > prefix.size()) return pair.mid(prefix.size());
    }
    return std::nullopt;
}

}  // namespace tarvex::server
