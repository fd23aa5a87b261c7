#pragma once

#include "app/server_link/app_config.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <chrono>

namespace tarvex {

class AuthTokenStore;
class UrlOpener;

// Gets the bearer token through the browser: the sign-in page is opened with a
// redirect to a short-lived listener on 127.0.0.1, which takes the token.
class AuthService : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kSignInTimeout{180};

    // `endpoints` gives the sign-in page's address at every sign-in.
    AuthService(AuthTokenStore& tokens, UrlOpener& urlOpener, AppConfig endpoints = AppConfig(),
                std::chrono::milliseconds timeout = kSignInTimeout, QObject* parent = nullptr);

    // Never fails towards the caller: a failure or the time-out ends it silently.
    QCoro::Task<> signIn();
    QCoro::Task<> signOut();
    bool isSignedIn() const;

private:
    AuthTokenStore& tokens_;
    UrlOpener& urlOpener_;
    AppConfig endpoints_;
    std::chrono::milliseconds timeout_;
};

}  // namespace tarvex
