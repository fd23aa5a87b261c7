#include "auth_service.h"

#include "app/platform/url_opener/url_opener.h"
#include "app/server_link/app_config.h"
#include "app/server_link/auth_token_store.h"
#include "app/server_link/loopback_redirect_listener.h"
#include "app/support/callback_awaiter.h"

#include <QDebug>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrlQuery>

#include <memory>
#include <optional>

namespace tarvex {

AuthService::AuthService(AuthTokenStore& tokens, UrlOpener& urlOpener, AppConfig endpoints,
                         std::chrono::milliseconds timeout, QObject* parent)
    : QObject(parent),
      tokens_(tokens),
      urlOpener_(urlOpener),
      endpoints_(std::move(endpoints)),
      timeout_(timeout) {}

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

    // 128 random bits that only the browser redirect of this flow can carry back.
    QByteArray stateBytes(16, '\0');
    QRandomGenerator::system()->generate(stateBytes.begin(), stateBytes.end());
    const QString state = QString::fromLatin1(
        stateBytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    listener->setExpectedState(state);

    QUrl page = endpoints_.authBaseUrl();
    QUrlQuery query(page);
    query.removeAllQueryItems(QStringLiteral("redirect_uri"));
    query.addQueryItem(QStringLiteral("redirect_uri"),
                       QString::fromLatin1(QUrl::toPercentEncoding(redirect)));
    query.removeAllQueryItems(QStringLiteral("state"));
    query.addQueryItem(QStringLiteral("state"), state);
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
