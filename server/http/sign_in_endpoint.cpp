#include "server/http/sign_in_endpoint.h"

#include "server/auth/account_store.h"
#include "server/auth/login_rate_limiter.h"
#include "server/auth/token_signer.h"
#include "server/http/sign_in_pages.h"

#include <QHttpServerRequest>
#include <QPointer>
#include <QTcpSocket>
#include <QUrlQuery>

namespace tarvex::server {

SignInEndpoint::SignInEndpoint(SignInServices services, QObject* parent)
    : QObject(parent), services_(services), link_(OwnerLink<SignInEndpoint>::create(this)) {}

SignInEndpoint::~SignInEndpoint() {
    link_->detach();
    // The checks still running use the account store; it must outlive them.
    checks_.waitForDone();
}

void SignInEndpoint::writeHtml(QHttpServerResponder& responder,
                               QHttpServerResponder::StatusCode status, const QByteArray& html) {
    responder.write(html,
                    {{"Content-Type", "text/html; charset=utf-8"},
                     {"Cache-Control", "no-store"},
                     {"X-Frame-Options", "DENY"},
                     {"Content-Security-Policy",
                      "default-src 'none'; style-src 'unsafe-inline'; "
                      "form-action 'self'"}},
                    status);
}

bool SignInEndpoint::handle(const QHttpServerRequest& request, QTcpSocket* socket,
                            const std::function<QHttpServerResponder()>& makeResponder) {
    using Status = QHttpServerResponder::StatusCode;
    if (!services_.accounts || !services_.signer) return false;
    const QString path = request.url().path();
    const bool isGet = request.method() == QHttpServerRequest::Method::Get;
    const bool isPost = request.method() == QHttpServerRequest::Method::Post;
    auto respondHtml = [&makeResponder](Status status, const QByteArray& html) {
        QHttpServerResponder responder = makeResponder();
        writeHtml(responder, status, html);
    };

    // Form fields: application/x-www-form-urlencoded, where '+' stands for a space.
    QByteArray body = request.body();
    body.replace('+', "%20");
    const QUrlQuery form(QString::fromUtf8(body));
    auto field = [&form](const char* name) {
        return form.queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded);
    };

    const QString redirectText =
        isGet ? request.query().queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded)
              : field("redirect_uri");
    const QUrl redirect(redirectText, QUrl::StrictMode);
    if (!isLoopbackRedirect(redirect)) {
        respondHtml(Status::BadRequest,
                    refusalPage(QStringLiteral("This sign-in link cannot be used"),
                                QStringLiteral("It does not lead back to the Tarvex app on this "
                                               "computer. Start the sign-in from the app again.")));
        return true;
    }
    SignInPageOptions page{redirect.toString(QUrl::FullyEncoded), {}, {}, services_.allowSignup};

    if (isGet && (path == QLatin1String("/auth") || path == QLatin1String("/auth/"))) {
        respondHtml(Status::Ok, signInPage(page));
        return true;
    }
    const bool login = isPost && path == QLatin1String("/auth/login");
    const bool signup = isPost && path == QLatin1String("/auth/signup") && services_.allowSignup;
    if (!login && !signup) return false;

    const QString name = field("name").trimmed();
    const QString password = field("password");
    page.accountName = name;
    const QString limiterKey = request.remoteAddress().toString() + QLatin1Char('|') + name;
    if (services_.limiter && !services_.limiter->allowed(limiterKey)) {
        page.error = QStringLiteral("Too many failed attempts. Try again in a few minutes.");
        respondHtml(Status::TooManyRequests, signInPage(page));
        return true;
    }
    // Password hashing takes a good part of a second: off the network thread, answered later.
    auto responder = std::make_shared<QHttpServerResponder>(makeResponder());
    QPointer<QTcpSocket> alive(socket);
    AccountStore* accounts = services_.accounts;
    checks_.start([link = link_, accounts, login, name, password, alive, responder, limiterKey,
                   redirect, page]() mutable {
        const bool ok =
            login ? accounts->verify(name, password) : accounts->createAccount(name, password);
        link->post([ok, login, name, alive, responder, limiterKey, redirect,
                    page](SignInEndpoint& self) mutable {
            if (self.services_.limiter) {
                if (ok)
                    self.services_.limiter->recordSuccess(limiterKey);
                else
                    self.services_.limiter->recordFailure(limiterKey);
            }
            if (!alive) return;  // the browser left
            if (!ok) {
                page.error = login ? QStringLiteral("Wrong account name or password.")
                                   : QStringLiteral(
                                         "That account cannot be created: the name is taken or "
                                         "not allowed (letters, digits, . _ - @), or the "
                                         "password is shorter than 8 characters.");
                writeHtml(*responder, login ? Status::Unauthorized : Status::BadRequest,
                          signInPage(page));
                return;
            }
            const QUrl target = redirectWithToken(redirect, self.services_.signer->issue(name));
            responder->write({{"Location", target.toString(QUrl::FullyEncoded).toUtf8()},
                              {"Cache-Control", "no-store"}},
                             Status::Found);
        });
    });
    return true;
}

}  // namespace tarvex::server
