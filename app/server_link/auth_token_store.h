#pragma once

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace tarvex {

class SecretStore;

// The user's bearer token, kept in the secret store under "tarvex.token".
// One per window instance; all instances share the store underneath.
class AuthTokenStore : public QObject {
    Q_OBJECT
public:
    static inline const QString kTokenKey = QStringLiteral("tarvex.token");

    explicit AuthTokenStore(std::shared_ptr<SecretStore> secrets, QObject* parent = nullptr);

    // Loads the stored token; a second call does nothing. Before it, the store
    // reads as signed out and skips writes (still announcing them).
    QCoro::Task<> init();
    bool isInitialized() const { return initialized_; }

    QString currentToken() const;
    bool isSignedIn() const;
    // The token when it looks signed, else "": what goes to the server.
    QString currentLikelySignedTokenOrEmpty() const;

    QCoro::Task<> saveToken(QString token);
    QCoro::Task<> clearToken();
    QCoro::Task<> clearIfNotJwt();

    // Two or three dot-separated parts, empty parts included; nothing else is checked.
    static bool looksLikeSignedToken(const QString& token);

signals:
    // After every save or clear, delivered through the event loop.
    void changes();

private:
    void announceChange();

    std::shared_ptr<SecretStore> secrets_;
    bool initialized_ = false;
    QString token_;
};

}  // namespace tarvex
