#include "server/http/sign_in_form_tokens.h"

#include <QDateTime>
#include <QList>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace tarvex::server {

namespace {

constexpr auto kBase64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QByteArray randomBytes(int size) {
    QByteArray bytes(size, '\0');
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return bytes;
}

bool equalInConstantTime(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

}  // namespace

SignInFormTokens::SignInFormTokens(std::chrono::seconds lifetime,
                                   std::function<qint64()> nowSeconds)
    : key_(randomBytes(32)), lifetime_(lifetime), now_(std::move(nowSeconds)) {
    if (!now_) now_ = [] { return QDateTime::currentSecsSinceEpoch(); };
}

QByteArray SignInFormTokens::newCookieValue() const {
    return randomBytes(18).toBase64(kBase64Url);
}

QByteArray SignInFormTokens::setCookieHeader(const QByteArray& cookieValue) const {
    return QByteArray(kCookieName) + '=' + cookieValue +
           "; Path=/auth; Max-Age=" + QByteArray::number(qint64(lifetime_.count())) +
           "; HttpOnly; SameSite=Strict";
}

std::optional<QByteArray> SignInFormTokens::cookieFrom(const QByteArray& cookieHeader) {
    const QByteArray prefix = QByteArray(kCookieName) + '=';
    for (const QByteArray& part : cookieHeader.split(';')) {
        const QByteArray pair = part.trimmed();
        if (pair.startsWith(prefix) && pair.size() > prefix.size()) return pair.mid(prefix.size());
    }
    return std::nullopt;
}

QByteArray SignInFormTokens::mac(const QByteArray& cookieValue, qint64 expiry) const {
    return QMessageAuthenticationCode::hash(cookieValue + '|' + QByteArray::number(expiry), key_,
                                            QCryptographicHash::Sha256)
        .toBase64(kBase64Url);
}

QString SignInFormTokens::fieldFor(const QByteArray& cookieValue) const {
    const qint64 expiry = now_() + lifetime_.count();
    return QString::fromLatin1(QByteArray::number(expiry) + '.' + mac(cookieValue, expiry));
}

bool SignInFormTokens::accepts(const QByteArray& cookieValue, const QString& field) const {
    if (cookieValue.isEmpty() || field.size() > 128) return false;
    const QByteArray text = field.toLatin1();
    const qsizetype dot = text.indexOf('.');
    if (dot <= 0) return false;
    bool ok = false;
    const qint64 expiry = text.left(dot).toLongLong(&ok);
    if (!ok || expiry <= now_()) return false;
    return equalInConstantTime(mac(cookieValue, expiry), text.mid(dot + 1));
}

}  // namespace tarvex::server
