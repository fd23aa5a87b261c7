#pragma once

#include "common/owner_link.h"
#include "server/http/sign_in_form_tokens.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QHttpServerResponder>
#include <QObject>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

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
// POST /auth/signup, which answer with a redirect to the app's loopback address carrying a token
// and the app's "state" value.
//
// A POST counts only with the form's per-page token and its cookie, and never with an Origin
// other than this server's (login CSRF). Failures count per account and per source address, and
// an attempt is reserved against both before its password is hashed. Hashing takes a good part
// of a second and much memory, so it runs on a few threads of the endpoint's own, with a bounded
// queue: a source address has at most kMaxChecksPerAddress checks waiting or running, all of them
// together at most kMaxChecksInFlight, and anything beyond is refused at once (429). Destroying
// the endpoint drops the checks still waiting and waits for the running ones, so it must go
// before the account store it was given.
class SignInEndpoint : public QObject {
    Q_OBJECT
public:
    static constexpr int kCheckThreads = 2;
    static constexpr int kMaxChecksInFlight = 8;
    static constexpr int kMaxChecksPerAddress = 2;
    // A source address may fail this many times more often than one account.
    static constexpr int kAddressFailureFactor = 4;

    explicit SignInEndpoint(SignInServices services, QObject* parent = nullptr);
    ~SignInEndpoint() override;

    // Answers a request for an "/auth" path, using `makeResponder` at most once; false when the
    // request is not one the endpoint serves (or it has no accounts), so that it is left to the
    // caller.
    bool handle(const QHttpServerRequest& request, QTcpSocket* socket,
                const std::function<QHttpServerResponder()>& makeResponder);

    // Password checks waiting or running.
    int checksInFlight() const { return checksInFlight_; }

    // The key under which failures from this address count: IPv4 addresses (also mapped into
    // IPv6) as they are, IPv6 addresses by their /64 network, which one host usually has whole.
    static QString addressKey(const QHostAddress& address);

private:
    using Headers = std::vector<std::pair<QByteArray, QByteArray>>;
    static void writeHtml(QHttpServerResponder& responder, QHttpServerResponder::StatusCode status,
                          const QByteArray& html, const Headers& extraHeaders = {});

    SignInServices services_;
    SignInFormTokens formTokens_;
    std::shared_ptr<OwnerLink<SignInEndpoint>> link_;
    QThreadPool checks_;
    int checksInFlight_ = 0;
    QHash<QString, int> checksByAddress_;
};

}  // namespace tarvex::server
