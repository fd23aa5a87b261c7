#pragma once

#include "common/owner_link.h"
#include "server/auth/device_cookies.h"
#include "server/auth/login_rate_limiter.h"
#include "server/http/sign_in_check_queue.h"
#include "server/http/sign_in_form_tokens.h"
#include "server/http/sign_in_pages.h"

#include <QByteArray>
#include <QHostAddress>
#include <QHttpServerResponder>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QThreadPool>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QHttpServerRequest;

namespace tarvex::server {

class AccountStore;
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
// other than this server's (login CSRF). A successful sign-in also gives the browser a device
// cookie (DeviceCookies). A browser that presents a valid one for the account it signs in to is
// known: its failures count against that cookie alone, so a flood of guesses from elsewhere
// neither locks it out nor shares its lockout. The failures of unknown browsers count per account
// and per source address. An attempt is reserved against its keys before its password is hashed.
// Hashing takes a good part of a second and much memory, so it runs on a few threads of the
// endpoint's own, behind a bounded queue (SignInCheckQueue) with room of its own for known
// browsers and a fair share per address for unknown ones; what does not fit is refused (429).
// Destroying the endpoint drops the checks still waiting and waits for the running ones, so it
// must go before the account store it was given.
class SignInEndpoint : public QObject {
    Q_OBJECT
public:
    static constexpr int kCheckThreads = 2;
    // Checks of unknown browsers waiting or running, and of them from one address.
    static constexpr int kMaxChecksInFlight = 32;
    static constexpr int kMaxChecksPerAddress = 2;
    // Room kept for known browsers, and of it for one account.
    static constexpr int kMaxKnownChecks = 8;
    static constexpr int kMaxKnownChecksPerAccount = 2;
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
    int checksInFlight() const { return queue_.inFlight(); }

    // The key under which failures from this address count: IPv4 addresses (also mapped into
    // IPv6) as they are, IPv6 addresses by their /64 network, which one host usually has whole.
    static QString addressKey(const QHostAddress& address);

private:
    // A password check from its admission to its answer.
    struct PendingCheck {
        bool known = false;  // by a valid device cookie for the account
        QString source;      // its source in the queue: the account when known, else the address
        std::vector<LoginRateLimiter::Limit> limits;
        std::vector<QString> clearedOnSuccess;
        bool login = false;  // else a sign-up
        QString name;
        QString password;
        QUrl redirect;
        SignInPageOptions options;
        QPointer<QTcpSocket> alive;
        std::shared_ptr<QHttpServerResponder> responder;
        SignInCheckQueue::Lane lane() const {
            return known ? SignInCheckQueue::Lane::Known : SignInCheckQueue::Lane::Unknown;
        }
    };
    void startCheck(const std::shared_ptr<PendingCheck>& pending);
    void endCheck(PendingCheck& pending, const std::optional<QString>& token);

    using Headers = std::vector<std::pair<QByteArray, QByteArray>>;
    static void writeHtml(QHttpServerResponder& responder, QHttpServerResponder::StatusCode status,
                          const QByteArray& html, const Headers& extraHeaders = {});

    SignInServices services_;
    SignInFormTokens formTokens_;
    std::optional<DeviceCookies> devices_;  // with a signer
    std::shared_ptr<OwnerLink<SignInEndpoint>> link_;
    SignInCheckQueue queue_;
    QThreadPool checks_;
};

}  // namespace tarvex::server
