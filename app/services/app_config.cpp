#include "app_config.h"

#include "app_config_defaults.h"

#include <QtGlobal>

namespace tarvex {

namespace {

QUrl urlFromEnvironment(const char* name, const QUrl& fallback) {
    const QString value = qEnvironmentVariable(name).trimmed();
    if (value.isEmpty()) return fallback;
    const QUrl url(value, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty()) return fallback;
    return url;
}

}  // namespace

QUrl AppConfig::defaultApiBaseUrl() {
    return QUrl(QStringLiteral(TARVEX_DEFAULT_API_URL));
}

QUrl AppConfig::defaultAuthBaseUrl() {
    return QUrl(QStringLiteral(TARVEX_DEFAULT_AUTH_URL));
}

QString AppConfig::defaultWebSocketUrl() {
    return QStringLiteral(TARVEX_DEFAULT_WS_URL);
}

QUrl AppConfig::apiBaseUrl() {
    return urlFromEnvironment("TARVEX_API_URL", defaultApiBaseUrl());
}

QUrl AppConfig::authBaseUrl() {
    return urlFromEnvironment("TARVEX_AUTH_URL", defaultAuthBaseUrl());
}

QString AppConfig::webSocketUrl() {
    const QString value = qEnvironmentVariable("TARVEX_WS_URL").trimmed();
    if (value.isEmpty()) return defaultWebSocketUrl();
    return normalizeWsUrl(value);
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
