// Started by the host tests with a sign-in token in its arguments or environment: hands the
// token over as the tarvex program does, then reports what its own command line and environment
// show and which token it kept, one line each:
//   argument count, the command line's arguments joined by '\n' (after "cmdline:"), the token
//   kept, whether the environment variable is still set.
#include "app/server_link/deep_link_token.h"
#include "host/sign_in_handover.h"

#include <QFile>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const int changed = tarvex::host::hideSignInTokensInArguments(argc, argv);
    const QString handedOver = tarvex::host::takeSignInTokenFromEnvironment();
    if (!handedOver.isEmpty()) arguments << handedOver;

    QFile cmdline(QStringLiteral("/proc/self/cmdline"));
    if (!cmdline.open(QIODevice::ReadOnly)) return 2;
    QByteArray shown = cmdline.readAll();
    if (shown.endsWith('\0')) shown.chop(1);
    shown.replace('\0', '\n');
    const QString kept = tarvex::DeepLinkToken::extractTokenFromArgs(arguments).value_or(QString());
    std::printf("changed:%d\n", changed);
    std::printf("kept:%s\n", kept.toUtf8().constData());
    std::printf("environment:%s\n",
                std::getenv(tarvex::host::kSignInTokenVariable) ? "set" : "unset");
    std::printf("cmdline:\n%s\n", shown.constData());
    return 0;
}
