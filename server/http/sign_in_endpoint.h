#pragma once

#include "common/owner_link.h"

#include <QByteArray>
#include <QHttpServerResponder>
#include <QObject>
#include <QThreadPool>

#include <functional>
#include <memory>

class QHttpServerRequest;
class QTcpSocket;

namespace tarvex::server {

class AccountStore;
class LoginRateLimiter;
class TokenSigner;

// What the sign-in pages work with; without accounts the pages are not served.
struct SignInServices {
    AccountStore* accounts = nullptr;
    const TokenSigner* signer = nullptr;
    LoginRateLimiter* limiter = nullptr;
    bool allowSignup = false;
};

// The browser sign-in under "/auth": the page (GET /auth), POST /auth/login and, when allowed,
// POST /auth/signup, which answer with a redirect to the app's loopback address carrying a token.
// Password checks run on the endpoint's own threads and are answered later on this object's
// thread. Destroying the endpoint waits for the checks still running, so it must go before the
// account store it was given.
class SignInEndpoint : public QObject {
    Q_OBJECT
public:
    explicit SignInEndpoint(SignInServices services, QObject* parent = nullptr);
    ~SignInEndpoint() override;

    // Answers a request for an "/auth" path, using `makeResponder` at most once; false when the
    // request is not one the endpoint serves (or it has no accounts), so that it is left to the
    // caller.
    bool handle(const QHttpServerRequest& request, QTcpSocket* socket,
                const std::function<QHttpServerResponder()>& makeResponder);

private:
    static void writeHtml(QHttpServerResponder& responder, QHttpServerResponder::StatusCode status,
                          const QByteArray& html);

    SignInServices services_;
    std::shared_ptr<OwnerLink<SignInEndpoint>> link_;
    QThreadPool checks_;
};

}  // namespace tarvex::server
