#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <chrono>
#include <functional>
#include <optional>

namespace tarvex::server {

class TokenSigner;

// What a valid device cookie says: this browser signed in to `account` before.
struct DeviceCookie {
    QString account;
    QByteArray deviceId;  // random, base64url
    qint64 issuedAt = 0;  // Unix seconds
};

// Recognises browsers that have signed in before, so that a flood of guesses from elsewhere
// neither locks their owner out nor crowds out their password checks (the password is still
// checked). After a successful sign-in the browser gets a cookie naming the account, a random
// device id and the time of issue, with an HMAC under a key derived from the server's signing key:
// it survives restarts and cannot be made without the data directory.
class DeviceCookies {
public:
    static constexpr char kCookieName[] = "tarvex_device";
    static constexpr std::chrono::seconds kDefaultLifetime{180LL * 24 * 3600};
    // Longer values are refused before parsing.
    static constexpr qsizetype kMaxValueSize = 512;

    // key: at least 32 bytes (std::invalid_argument otherwise). nowSeconds: Unix time.
    explicit DeviceCookies(QByteArray key, std::chrono::seconds lifetime = kDefaultLifetime,
                           std::function<qint64()> nowSeconds = {});
    // With the key that `signer` derives for device cookies.
    static DeviceCookies forSigner(const TokenSigner& signer,
                                   std::chrono::seconds lifetime = kDefaultLifetime,
                                   std::function<qint64()> nowSeconds = {});

    // A cookie value for a fresh device id of this account.
    QByteArray issue(const QString& account) const;
    // What the value says when it is well-formed, signed with this key and neither expired nor
    // issued in the future.
    std::optional<DeviceCookie> verify(const QByteArray& value) const;

    // The Set-Cookie header value: HttpOnly, SameSite=Strict, limited to /auth, kept for the
    // lifetime.
    QByteArray setCookieHeader(const QByteArray& value) const;
    // The value of the device cookie in a request's Cookie header, if any.
    static std::optional<QByteArray> cookieFrom(const QByteArray& cookieHeader);

private:
    QByteArray mac(const QByteArray& signedPart) const;

    QByteArray key_;
    std::chrono::seconds lifetime_;
    std::function<qint64()> now_;
};

}  // namespace tarvex::server
