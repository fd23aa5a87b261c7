#include "auth_service.h"

#include "app/platform/async/callback_awaiter.h"
#include "app/platform/url_opener/url_opener.h"
#include "app/services/app_config.h"
#include "app/services/auth_token_store.h"
#include "app/services/loopback_redirect_listener.h"

#include <QDebug>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>

#include <memory>
#include <optional>

namespace tarvex {

AuthService::AuthService(AuthTokenStore& tokens, UrlOpener& urlOpener,
                         std::chrono::milliseconds timeout, QObject* parent)
    : QObject(parent), tokens_(tokens), urlOpener_(urlOpener), timeout_(timeout) {}

bool AuthService::isSignedIn() const {
    return tokens_.isSignedIn();
}

QCoro::Task<> AuthService::signOut() {
    co_await tokens_.clearToken();
}

QCoro::Task<> AuthService::signIn() {
    QPointer<AuthService> self(this);
    // Owned here: closing it at the end drops any connection still open.
    auto listener = std::make_shared<LoopbackRedirectListener>();
    if (!listener->listen()) co_return;
    const QString redirect =
        QStringLiteral("http://127.0.0.1:%1/auth/callback").arg(listener->port());

    QUrl page = AppConfig::authBaseUrl();
    QUrlQuery query(page);
    query.removeAllQueryItems(QStringLiteral("redirect_uri"));
    query.addQueryItem(QStringLiteral("redirect_uri"),
                       QString::fromLatin1(QUrl::toPercentEncoding(redirect)));
    page.setQuery(query);

    const std::chrono::milliseconds timeout = timeout_;
    UrlOpener* opener = &urlOpener_;
    std::function<void(std::function<void(std::optional<QString>)>)> wait =
        [listener, timeout, opener, page](std::function<void(std::optional<QString>)> done) {
            // Requests are handled before the browser is asked to open the page.
            listener->onToken = [done](const QString& token) {
                if (!token.isEmpty()) done(token);  // the first token wins; later ones are ignored
            };
            QTimer::singleShot(timeout, listener.get(), [done] { done(std::nullopt); });
            opener->open(page);  // whether the browser opened cannot be known anyway
        };
    const std::optional<QString> token =
        co_await awaitCallback<std::optional<QString>>(std::move(wait));
    listener->onToken = {};
    listener->close();
    if (!self || !token) co_return;
    co_await tokens_.saveToken(*token);
}

}  // namespace tarvex
