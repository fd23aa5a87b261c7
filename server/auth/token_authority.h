#pragma once

#include <QString>

#include <optional>

namespace tarvex::server {

class AccountStore;
class TokenSigner;

// Issues tokens for accounts and decides, at every use, whether one still counts: it must be
// signed by this server and unexpired (TokenSigner), its account must still exist, and it must
// carry the account's current token generation, so deleting an account or revoking its tokens
// takes effect at once. Safe to use from several threads; both parts must outlive it.
class TokenAuthority {
public:
    TokenAuthority(const TokenSigner& signer, const AccountStore& accounts);

    // A token for an existing account; nothing when there is no such account.
    std::optional<QString> issue(const QString& account) const;

    // The token's account while the token counts; otherwise nothing.
    std::optional<QString> verify(const QString& token) const;

private:
    const TokenSigner& signer_;
    const AccountStore& accounts_;
};

}  // namespace tarvex::server
