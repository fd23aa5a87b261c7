#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace tarvex::server {

// Where a successful sign-in may send the browser: only back to a program on
// this machine, http://127.0.0.1:<port>/… or http://localhost:<port>/….
bool isLoopbackRedirect(const QUrl& redirect);

// `redirect` with the query parameter "token" set and, when `state` is not empty, "state" set to
// it exactly (other parameters kept).
QUrl redirectWithToken(QUrl redirect, const QString& token, const QString& state = {});

struct SignInPageOptions {
    QString redirectUri;
    QString state;        // the app's value, carried through the form unchanged; empty: none
    QString formToken;    // the per-page value a POST must send back (see SignInFormTokens)
    QString error;        // shown above the form when not empty
    QString accountName;  // refilled after a failed attempt
    bool allowSignup = false;
};

// The sign-in page: a plain HTML form, no external assets.
QByteArray signInPage(const SignInPageOptions& options);
// A page that refuses a request (bad or foreign redirect target, …).
QByteArray refusalPage(const QString& title, const QString& message);

}  // namespace tarvex::server
