// tarvex-server: the self-hostable assistant server.

#include "common/version.h"
#include "server/auth/account_store.h"
#include "server/auth/signing_key.h"
#include "server/auth/token_signer.h"
#include "server/server_assembly.h"
#include "server/server_commands.h"
#include "server/server_options.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

using namespace tarvex::server;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarvex-server"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(tarvex::kVersion));

    const ParsedOptions parsed = parseServerOptions(QCoreApplication::arguments());
    if (!parsed.options) {
        QTextStream(parsed.exitCode == 0 ? stdout : stderr) << parsed.output;
        return parsed.exitCode;
    }
    const ServerOptions& options = *parsed.options;

    try {
        if (!QDir().mkpath(options.dataDir))
            return reportFailure("cannot create " + options.dataDir);
        QFile::setPermissions(options.dataDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner);
        const QByteArray key = loadOrCreateSigningKey(options.dataDir);
        const TokenSigner signer(key);
        AccountStore accounts(QDir(options.dataDir).filePath(QStringLiteral("accounts.sqlite")));

        if (options.createUser) return createUserCommand(accounts, *options.createUser);
        if (options.issueToken) return issueTokenCommand(accounts, signer, *options.issueToken);
        return runServer(options, accounts, signer);
    } catch (const std::exception& e) {
        return reportFailure(QString::fromUtf8(e.what()));
    }
}
