#pragma once

#include <QString>

namespace tarvex::server {

class AccountStore;
class TokenAuthority;

// Prints "tarvex-server: <message>" on standard error; returns the exit code for it, 1.
int reportFailure(const QString& message);

// --create-user NAME: creates the account with the password on the first line of standard
// input. Returns the exit code.
int createUserCommand(AccountStore& accounts, const QString& name);

// --issue-token NAME: prints a bearer token for an existing account. Returns the exit code.
int issueTokenCommand(const TokenAuthority& tokens, const QString& name);

// --delete-user NAME: removes the account. Returns the exit code.
int deleteUserCommand(AccountStore& accounts, const QString& name);

// --revoke-tokens NAME: makes every token of the account stop working. Returns the exit code.
int revokeTokensCommand(AccountStore& accounts, const QString& name);

}  // namespace tarvex::server
