#include "server/server_commands.h"

#include "server/auth/account_store.h"
#include "server/auth/token_signer.h"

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

int issueTokenCommand(const AccountStore& accounts, const TokenSigner& signer,
                      const QString& name) {
    if (!accounts.exists(name)) return reportFailure("no such account");
    QTextStream(stdout) << signer.issue(name.trimmed()) << "\n";
    return 0;
}

}  // namespace tarvex::server
