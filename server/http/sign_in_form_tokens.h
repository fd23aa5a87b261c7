#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace tarvex::server {

// Ties each sign-in form to the browser that loaded it, against login CSRF (another site making
// the browser sign in to an account of the attacker's choosing). The page sets a random cookie
// and carries a field with an expiry and an HMAC over cookie and expiry; a POST counts only with
// the cookie and a matching field in time. Another site can neither read the field nor set the
// cookie. The key is made per process, so pages served before a restart are refused.
class SignInFormTokens {
public:
    static constexpr char kCookieName[] = "tarvex_signin";
    static constexpr std::chrono::seconds kDefaultLifetime{15 * 60};

    // nowSeconds: Unix time in seconds, injected by tests.
    explicit SignInFormTokens(std::chrono::seconds lifetime = kDefaultLifetime,
                              std::function<qint64()> nowSeconds = {});

    // A fresh random cookie value.
    QByteArray newCookieValue() const;
    // The Set-Cookie header value that stores it: HttpOnly, SameSite=Strict, limited to /auth.
    QByteArray setCookieHeader(const QByteArray& cookieValue) const;
    // The value of our cookie in a request's Cookie header, if any.
    static std::optional<QByteArray> cookieFrom(const QByteArray& cookieHeader);

    // The form field for a page served with this cookie.
    QString fieldFor(const QByteArray& cookieValue) const;
    // Whether a posted field matches the cookie and has not expired.
    bool accepts(const QByteArray& cookieValue, const QString& field) const;

private:
    QByteArray mac(const QByteArray& cookieValue, qint64 expiry) const;

    QByteArray key_;
    std::chrono::seconds lifetime_;
    std::function<qint64()> now_;
};

}  // namespace tarvex::server
