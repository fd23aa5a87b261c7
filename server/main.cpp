// tarvex-server: the self-hostable assistant server.

#include "common/version.h"
#include "server/auth/account_store.h"
#include "server/auth/signing_key.h"
#include "server/auth/token_authority.h"
#include "server/auth/token_signer.h"
#include "server/data_dir.h"
#include "server/documents/document_workers.h"
#include "server/server_assembly.h"
#include "server/server_commands.h"
#include "server/server_options.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <cstring>

using namespace tarvex::server;

int main(int argc, char** argv) {
    // The server runs itself as a worker to read PDFs, so that one it cannot finish in time can
    // be killed.
    if (argc == 2 && std::strcmp(argv[1], kPdfWorkerArgument) == 0) return runPdfTextWorker();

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
        if (const QString problem = prepareDataDir(options.dataDir); !problem.isEmpty())
            return reportFailure(problem);
        const QByteArray key = loadOrCreateSigningKey(options.dataDir);
        const TokenSigner signer(key);
        AccountStore accounts(QDir(options.dataDir).filePath(QStringLiteral("accounts.sqlite")));
        const TokenAuthority tokens(signer, accounts);

        if (options.createUser) return createUserCommand(accounts, *options.createUser);
        if (options.issueToken) return issueTokenCommand(tokens, *options.issueToken);
        if (options.deleteUser) return deleteUserCommand(accounts, *options.deleteUser);
        if (options.revokeTokens) return revokeTokensCommand(accounts, *options.revokeTokens);
        return runServer(options, accounts, signer);
    } catch (const std::exception& e) {
        return reportFailure(QString::fromUtf8(e.what()));
    }
}
