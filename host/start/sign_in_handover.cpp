#include "host/start/sign_in_handover.h"

#include "app/server_link/deep_link_token.h"

#include <QUrl>
#include <QUrlQuery>

#include <cstring>

namespace tarvex::host {

int hideSignInTokensInArguments(int argc, char** argv) {
    int changed = 0;
    for (int i = 1; i < argc; ++i) {
        char* arg = argv[i];
        if (!arg) continue;
        if (!DeepLinkToken::extractTokenFromArgs({QString::fromLocal8Bit(arg)})) continue;
        // The whole query goes: the token may be written there in any encoding.
        char* query = std::strchr(arg, '?');
        if (!query) continue;
        std::memset(query + 1, '*', std::strlen(query + 1));
        ++changed;
    }
    return changed;
}

QString takeSignInTokenFromEnvironment() {
    const QString token = qEnvironmentVariable(kSignInTokenVariable).trimmed();
    qunsetenv(kSignInTokenVariable);
    if (token.isEmpty()) return {};
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("token"),
                       QString::fromLatin1(QUrl::toPercentEncoding(token)));
    QUrl link(QStringLiteral("tarvex://auth/callback"));
    link.setQuery(query);
    return link.toString(QUrl::FullyEncoded);
}

}  // namespace tarvex::host
