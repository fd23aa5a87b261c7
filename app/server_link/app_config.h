#pragma once

#include <QSet>
#include <QString>
#include <QUrl>

#include <memory>

#include <functional>

namespace tarvex {

// Where the assistant server lives. Each address can be overridden by an environment variable,
// read anew on every call, through the lookup the object was made with.
class AppConfig {
public:
    // The value of an environment variable; empty when it is not set.
    using EnvironmentLookup = std::function<QString(const QString& name)>;

    // Without a lookup, the process environment is read.
    explicit AppConfig(EnvironmentLookup lookup = {});

    // TARVEX_API_URL; callers replace the path to form endpoint addresses.
    QUrl apiBaseUrl() const;
    // TARVEX_AUTH_URL: the sign-in page.
    QUrl authBaseUrl() const;
    // TARVEX_WS_URL, normalised.
    QString webSocketUrl() const;

    // Adds "wss://" to a bare host, maps http(s) to ws(s) and an empty or "/"
    // path to "/ws"; text it cannot normalise is returned as given.
    static QString normalizeWsUrl(const QString& text);

    static QUrl defaultApiBaseUrl();
    static QUrl defaultAuthBaseUrl();
    static QString defaultWebSocketUrl();

private:
    QUrl urlFromEnvironment(const QString& name, const QUrl& fallback) const;
    void noteIgnored(const QString& name, const QString& value) const;

    EnvironmentLookup lookup_;
    // Overrides already reported as ignored; shared by copies of this configuration.
    std::shared_ptr<QSet<QString>> ignoredNoted_;
};

}  // namespace tarvex
