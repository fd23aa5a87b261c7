#pragma once

#include <QString>
#include <QUrl>

namespace tarvex {

// Where the assistant server lives. Each address can be overridden by an
// environment variable, read anew on every call.
class AppConfig {
public:
    // TARVEX_API_URL; callers replace the path to form endpoint addresses.
    static QUrl apiBaseUrl();
    // TARVEX_AUTH_URL: the sign-in page.
    static QUrl authBaseUrl();
    // TARVEX_WS_URL, normalised.
    static QString webSocketUrl();
    // Adds "wss://" to a bare host, maps http(s) to ws(s) and an empty or "/"
    // path to "/ws"; text it cannot normalise is returned as given.
    static QString normalizeWsUrl(const QString& text);

    static QUrl defaultApiBaseUrl();
    static QUrl defaultAuthBaseUrl();
    static QString defaultWebSocketUrl();
};

}  // namespace tarvex
