#include "server/auth/token_authority.h"

#include "server/auth/account_store.h"
#include "server/auth/token_signer.h"

#include <exception>

namespace tarvex::server {

TokenAuthority::TokenAuthority(const TokenSigner& signer, const AccountStore& accounts)
    : signer_(signer), accounts_(accounts) {}

std::optional<QString> TokenAuthority::issue(const QString& account) const {
    const std::optional<qint64> generation = accounts_.tokenGeneration(account);
    if (!generation) return std::nullopt;
    return signer_.issue(account.trimmed(), *generation);
}

std::optional<QString> TokenAuthority::verify(const QString& token) const {
    // The signature first: it is cheap and keeps strangers away from the database.
    const std::optional<TokenClaims> claims = signer_.verifyClaims(token);
    if (!claims) return std::nullopt;
    std::optional<qint64> generation;
    try {
        generation = accounts_.tokenGeneration(claims->account);
    } catch (const std::exception&) {
        return std::nullopt;  // a database that cannot answer admits nobody
    }
    if (!generation || *generation != claims->generation) return std::nullopt;
    return claims->account;
}

}  // namespace tarvex::server
