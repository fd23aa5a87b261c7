#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <chrono>
#include <functional>
#include <optional>

namespace tarvex::server {

// Issues and checks the bearer tokens clients present after logging in:
// HS256 JWTs carrying "sub" (the account), "iat", "exp" and "iss".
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
    QString issue(const QString& account) const;

    // The token's account when it is a well-formed HS256 token signed with this
    // key, issued by this server, and not expired; otherwise nothing.
    std::optional<QString> verify(const QString& token) const;

private:
    QByteArray key_;
    std::chrono::seconds lifetime_;
    std::function<qint64()> now_;
};

}  // namespace tarvex::server
