#include "auth_token_store.h"

#include "app/platform/secrets/secret_store.h"
#include "app/support/log_categories.h"

#include <QDebug>
#include <QPointer>

namespace tarvex {

AuthTokenStore::AuthTokenStore(std::shared_ptr<SecretStore> secrets, QObject* parent)
    : QObject(parent), secrets_(std::move(secrets)) {}

QCoro::Task<> AuthTokenStore::init() {
    if (initialized_) co_return;
    QPointer<AuthTokenStore> self(this);
    std::optional<QString> stored = co_await secrets_->read(kTokenKey);
    if (!self || initialized_) co_return;
    token_ = stored.value_or(QString()).trimmed();
    initialized_ = true;
}

QString AuthTokenStore::currentToken() const {
    return initialized_ ? token_ : QString();
}

bool AuthTokenStore::isSignedIn() const {
    return looksLikeSignedToken(currentToken());
}

QString AuthTokenStore::currentLikelySignedTokenOrEmpty() const {
    const QString t = currentToken();
    return looksLikeSignedToken(t) ? t : QString();
}

bool AuthTokenStore::looksLikeSignedToken(const QString& token) {
    const QString t = token.trimmed();
    if (t.isEmpty()) return false;
    const auto parts = t.count(QLatin1Char('.')) + 1;
    return parts == 2 || parts == 3;
}

QCoro::Task<> AuthTokenStore::saveToken(QString token) {
    const QString trimmed = token.trimmed();
    if (trimmed.isEmpty()) co_return;
    QPointer<AuthTokenStore> self(this);
    if (initialized_) {
        const bool stored = co_await secrets_->write(kTokenKey, trimmed);
        if (!self) co_return;
        if (!stored)
            qCWarning(lcLink) << "[auth_token_store] save failed: the secret store refused it";
        // Kept for this run even when it could not be persisted.
        token_ = trimmed;
    }
    announceChange();
}

QCoro::Task<> AuthTokenStore::clearToken() {
    QPointer<AuthTokenStore> self(this);
    if (initialized_) {
        co_await secrets_->remove(kTokenKey);
        if (!self) co_return;
        token_.clear();
    }
    announceChange();
}

QCoro::Task<> AuthTokenStore::clearIfNotJwt() {
    const QString t = currentToken();
    if (!t.isEmpty() && !looksLikeSignedToken(t)) co_await clearToken();
}

void AuthTokenStore::announceChange() {
    QMetaObject::invokeMethod(this, &AuthTokenStore::changes, Qt::QueuedConnection);
}

}  // namespace tarvex
