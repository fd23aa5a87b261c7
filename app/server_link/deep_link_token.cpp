#include "deep_link_token.h"

#include "app/server_link/auth_token_store.h"

#include <QUrl>
#include <QUrlQuery>

namespace tarvex {

std::optional<QString> DeepLinkToken::extractTokenFromArgs(const QStringList& arguments) {
    for (const QString& raw : arguments) {
        const QString arg = raw.trimmed();
        if (arg.isEmpty()) continue;
        const QUrl url(arg, QUrl::StrictMode);
        if (!url.isValid()) continue;
        const QString scheme = url.scheme().toLower();
        if (scheme != QLatin1String("tarvex") && scheme != QLatin1String("tarvex-moxel")) continue;
        if (url.host() != QLatin1String("auth")) continue;
        if (!url.path().startsWith(QLatin1String("/callback"))) continue;
        const QUrlQuery query(url);
        const QString token =
            query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded).trimmed();
        if (!token.isEmpty()) return token;
    }
    return std::nullopt;
}

QCoro::Task<> maybeImportTokenFromArgs(QStringList arguments, AuthTokenStore& store) {
    const auto token = DeepLinkToken::extractTokenFromArgs(arguments);
    if (!token || token->trimmed().isEmpty()) co_return;
    co_await store.saveToken(*token);
}

}  // namespace tarvex
