#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <chrono>
#include <functional>
#include <optional>

namespace tarvex::server {

// What a verified token says.
struct TokenClaims {
    QString account;
    qint64 generation = 0;  // the account's token generation when issued; 0 when not carried
};

// Issues and checks the bearer tokens clients present after logging in:
// HS256 JWTs carrying "sub" (the account), "gen" (its token generation), "iat", "exp" and
// "iss". The signature alone says nothing about whether the account still exists or revoked
// its tokens; TokenAuthority checks that.
class TokenSigner {
public:
    static constexpr const char* kIssuer = "tarvex-server";
    // Tokens larger than this are refused before any parsing.
    static constexpr qsizetype kMaxTokenSize = 8 * 1024;

    // key must be at least 32 bytes (std::invalid_argument otherwise). nowSeconds
    // returns Unix time in seconds; tests inject their own clock.
    explicit TokenSigner(QByteArray key, std::chrono::seconds lifetime = std::chrono::days{30},
                         std::function<qint64()> nowSeconds = {});

    // Throws std::invalid_argument for an empty account and std::runtime_error
    // if signing fails.
    QString issue(const QString& account, qint64 generation = 0) const;

    // The token's account when it is a well-formed HS256 token signed with this
    // key, issued by this server, and not expired; otherwise nothing.
    std::optional<QString> verify(const QString& token) const;
    // The same check, with the generation the token carries.
    std::optional<TokenClaims> verifyClaims(const QString& token) const;

    // A key of its own for another use of the server's secret (HMAC-SHA256 of `purpose` under
    // the signing key), so that the signing key itself never leaves this class.
    QByteArray derivedKey(const QByteArray& purpose) const;

private:
    QByteArray key_;
    std::chrono::seconds lifetime_;
    std::function<qint64()> now_;
};

}  // namespace tarvex::server
