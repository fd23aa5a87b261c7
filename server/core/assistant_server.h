#pragma once

#include "server/core/ws_session.h"

#include <QAbstractHttpServer>
#include <QHttpServerResponder>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace tarvex::server {

class AccountStore;
class HttpApi;
class LoginRateLimiter;
class TokenSigner;

// What the sign-in pages work with; without accounts the pages are not served.
struct SignInServices {
    AccountStore* accounts = nullptr;
    const TokenSigner* signer = nullptr;
    LoginRateLimiter* limiter = nullptr;
    bool allowSignup = false;
};

// Verifies a bearer token and names its account, or nothing.
using TokenVerifier = std::function<std::optional<QString>(const QString& token)>;

// The bearer token of an "Authorization" header value, or nothing.
std::optional<QString> bearerToken(const QByteArray& headerValue);

// One port for HTTP and the realtime WebSocket. "/ws" takes only connections
// that carry a valid bearer token; everything else is refused before any
// audio is read.
class AssistantServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    AssistantServer(TokenVerifier verifier, SessionServices services, SignInServices signIn = {},
                    HttpApi* api = nullptr, QObject* parent = nullptr);

    ~AssistantServer() override;

    int sessionCount() const { return sessions_; }

    // Listens on `port` (0 picks one); returns the port, or 0 when it cannot listen. Connections
    // that send more than one request may hold before being answered are closed.
    quint16 listen(const QHostAddress& address, quint16 port);

    // The most a connection may send before the server answers it.
    static constexpr qint64 kMaxUnansweredBytes = 16 * 1024 * 1024;

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    static void respondJson(const QHttpServerRequest& request, QTcpSocket* socket,
                            QHttpServerResponder::StatusCode status, const QByteArray& json);
    void acceptWebSockets();
    bool handleSignIn(const QHttpServerRequest& request, QTcpSocket* socket);
    bool handleApi(const QHttpServerRequest& request, QTcpSocket* socket);
    static void respondHtml(const QHttpServerRequest& request, QTcpSocket* socket,
                            QHttpServerResponder::StatusCode status, const QByteArray& html);
    static void writeHtml(QHttpServerResponder& responder, QHttpServerResponder::StatusCode status,
                          const QByteArray& html);
    // Lets worker threads hand results back while the server exists.
    struct Link {
        std::mutex mutex;
        AssistantServer* server = nullptr;
    };
    std::optional<QString> account(const QHttpServerRequest& request) const;

    TokenVerifier verifier_;
    SessionServices services_;
    SignInServices signIn_;
    HttpApi* api_ = nullptr;
    std::shared_ptr<Link> link_;
    int sessions_ = 0;
};

}  // namespace tarvex::server
