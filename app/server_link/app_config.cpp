#include "app_config.h"

#include "app_config_defaults.h"

#include "app/support/log_categories.h"

#include <QtGlobal>

namespace tarvex {

AppConfig::AppConfig(EnvironmentLookup lookup)
    : lookup_(lookup ? std::move(lookup) : EnvironmentLookup([](const QString& name) {
          return qEnvironmentVariable(name.toLocal8Bit().constData());
      })),
      ignoredNoted_(std::make_shared<QSet<QString>>()) {}

void AppConfig::noteIgnored(const QString& name, const QString& value) const {
    // Once per variable and value: the environment is read at every call.
    const QString key = name + QLatin1Char('=') + value;
    if (ignoredNoted_->contains(key)) return;
    ignoredNoted_->insert(key);
    qCWarning(lcLink).noquote()
        << QStringLiteral("[config] %1 ignored: \"%2\" is not an http, https, ws or wss address")
               .arg(name, value);
}

QUrl AppConfig::urlFromEnvironment(const QString& name, const QUrl& fallback) const {
    const QString value = lookup_(name).trimmed();
    if (value.isEmpty()) return fallback;
    const QUrl url(value, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const bool known = scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
                       scheme == QLatin1String("ws") || scheme == QLatin1String("wss");
    // "api.example.com" parses as a path and "localhost:8787" as scheme "localhost": both would
    // make broken addresses.
    if (!url.isValid() || !known || url.host().isEmpty()) {
        noteIgnored(name, value);
        return fallback;
    }
    return url;
}

QUrl AppConfig::defaultApiBaseUrl() {
    return QUrl(QStringLiteral(TARVEX_DEFAULT_API_URL));
}

QUrl AppConfig::defaultAuthBaseUrl() {
    return QUrl(QStringLiteral(TARVEX_DEFAULT_AUTH_URL));
}

QString AppConfig::defaultWebSocketUrl() {
    return QStringLiteral(TARVEX_DEFAULT_WS_URL);
}

QUrl AppConfig::apiBaseUrl() const {
    return urlFromEnvironment(QStringLiteral("TARVEX_API_URL"), defaultApiBaseUrl());
}

QUrl AppConfig::authBaseUrl() const {
    return urlFromEnvironment(QStringLiteral("TARVEX_AUTH_URL"), defaultAuthBaseUrl());
}

QString AppConfig::webSocketUrl() const {
    const QString name = QStringLiteral("TARVEX_WS_URL");
    const QString value = lookup_(name).trimmed();
    if (value.isEmpty()) return defaultWebSocketUrl();
    const QString normalized = normalizeWsUrl(value);
    // Text that does not parse is passed on, so connecting reports it; a parsed address with
    // another scheme would only ever fail, so it is ignored.
    const QUrl url(normalized, QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (url.isValid() && scheme != QLatin1String("ws") && scheme != QLatin1String("wss")) {
        noteIgnored(name, value);
        return defaultWebSocketUrl();
    }
    return normalized;
}

QString AppConfig::normalizeWsUrl(const QString& text) {
    QString s = text.trimmed();
    if (s.isEmpty()) return text;
    if (!s.contains(QLatin1String("://"))) s.prepend(QLatin1String("wss://"));
    QUrl url(s, QUrl::StrictMode);
    if (!url.isValid()) return text;
    QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http")) scheme = QStringLiteral("ws");
    if (scheme == QLatin1String("https")) scheme = QStringLiteral("wss");
    if (scheme != QLatin1String("ws") && scheme != QLatin1String("wss")) return text;
    url.setScheme(scheme);
    const QString path = url.path();
    if (path.isEmpty() || path == QLatin1String("/")) url.setPath(QStringLiteral("/ws"));
    return url.toString(QUrl::FullyEncoded);
}

}  // namespace tarvex
