// Started by the host tests with a sign-in token in its arguments or environment: starts as the
// tarvex program does (arguments read, then tokens hidden), takes the handed-over token, then
// reports what its own command line and environment show and which token it kept, one line each:
//   how many arguments were changed, the command line's arguments joined by '\n' (after
//   "cmdline:"), the token kept, whether the environment variable is still set.
#include "app/server_link/deep_link_token.h"
#include "host/start/process_start.h"
#include "host/start/sign_in_handover.h"

#include <QFile>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string> given(argv + 1, argv + argc);
    const tarvex::host::ProcessStart process(argc, argv);
    int changed = 0;
    for (int i = 1; i < argc; ++i) changed += given[std::size_t(i - 1)] != argv[i] ? 1 : 0;
    QStringList arguments;
    for (const std::string& a : process.arguments())
        arguments << QString::fromUtf8(a.data(), qsizetype(a.size()));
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
