#include "server/server_commands.h"

#include "server/auth/account_store.h"
#include "server/auth/token_authority.h"

#include <QTextStream>

#include <iostream>
#include <string>

namespace tarvex::server {

int reportFailure(const QString& message) {
    QTextStream(stderr) << "tarvex-server: " << message << "\n";
    return 1;
}

int createUserCommand(AccountStore& accounts, const QString& name) {
    std::string password;
    std::getline(std::cin, password);
    if (!password.empty() && password.back() == '\r') password.pop_back();
    if (!accounts.createAccount(name, QString::fromStdString(password)))
        return reportFailure(
            "could not create the account (name taken, name not allowed, or a "
            "password shorter than 8 characters)");
    QTextStream(stdout) << "created account " << name.trimmed() << "\n";
    return 0;
}

int issueTokenCommand(const TokenAuthority& tokens, const QString& name) {
    const std::optional<QString> token = tokens.issue(name);
    if (!token) return reportFailure("no such account");
    QTextStream(stdout) << *token << "\n";
    return 0;
}

int deleteUserCommand(AccountStore& accounts, const QString& name) {
    if (!accounts.deleteAccount(name)) return reportFailure("no such account");
    QTextStream(stdout) << "deleted account " << name.trimmed() << "\n";
    return 0;
}

int revokeTokensCommand(AccountStore& accounts, const QString& name) {
    if (!accounts.revokeTokens(name)) return reportFailure("no such account");
    QTextStream(stdout) << "revoked every token of " << name.trimmed() << "\n";
    return 0;
}

}  // namespace tarvex::server
