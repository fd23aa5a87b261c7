#pragma once

#include <QString>

namespace tarvex::server {

class AccountStore;
class TokenSigner;

// Prints "tarvex-server: <message>" on standard error; returns the exit code for it, 1.
int reportFailure(const QString& message);

// --create-user NAME: creates the account with the password on the first line of standard
// input. Returns the exit code.
int createUserCommand(AccountStore& accounts, const QString& name);

// --issue-token NAME: prints a bearer token for an existing account. Returns the exit code.
int issueTokenCommand(const AccountStore& accounts, const TokenSigner& signer, const QString& name);

}  // namespace tarvex::server
