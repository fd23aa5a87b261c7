#pragma once

#include "server/http/guarded_tcp_server.h"
#include "server/http/sign_in_endpoint.h"
#include "server/realtime/ws_session.h"

#include <QAbstractHttpServer>
#include <QHash>
#include <QHttpServerResponder>

#include <functional>
#include <memory>
#include <optional>

namespace tarvex::server {

class HttpApi;

// Verifies a bearer token and names its account, or nothing.
using TokenVerifier = std::function<std::optional<QString>(const QString& token)>;

// The bearer token of an "Authorization" header value, or nothing.
std::optional<QString> bearerToken(const QByteArray& headerValue);

// One port for HTTP and the realtime WebSocket. "/ws" and "/v1/…" take only requests that carry
// a valid bearer token, refused by their headers before any body or audio is read; connections
// are kept within the limits of GuardedTcpServer. An account has at most
// kMaxSessionsPerAccount realtime connections, and none while it owes its FrameBudget (each of
// them may hold a frame of up to kMaxFrameBytes as it arrives).
class AssistantServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    AssistantServer(TokenVerifier verifier, SessionServices services, SignInServices signIn = {},
                    HttpApi* api = nullptr, QObject* parent = nullptr);

    ~AssistantServer() override;

    static constexpr int kMaxSessionsPerAccount = 4;

    int sessionCount() const { return sessions_; }

    // Listens on `port` (0 picks one); returns the port, or 0 when it cannot listen.
    quint16 listen(const QHostAddress& address, quint16 port);

    // The limits for connections accepted after this; by default at most
    // GuardedTcpServer::connectionCapFromDescriptorLimit() connections.
    void setConnectionLimits(GuardedTcpServer::Limits limits) { limits_ = limits; }
    const GuardedTcpServer::Limits& connectionLimits() const { return limits_; }
    // The listening socket's guard, once listening.
    const GuardedTcpServer* guard() const { return guard_; }

    const SignInEndpoint& signIn() const { return signIn_; }

    // The most a connection may send before the server answers it.
    static constexpr qint64 kMaxUnansweredBytes = 16 * 1024 * 1024;

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    static void respondJson(const QHttpServerRequest& request, QTcpSocket* socket,
                            QHttpServerResponder::StatusCode status, const QByteArray& json);
    void acceptWebSockets();
    bool handleApi(const QHttpServerRequest& request, QTcpSocket* socket, const QString& who);
    std::optional<QString> account(const QHttpServerRequest& request) const;
    HeadVerdict judge(const RequestHead& head) const;
    // Why `account` may not open another realtime connection now, or nothing.
    std::optional<QString> realtimeRefusal(const QString& account) const;

    TokenVerifier verifier_;
    SessionServices services_;
    SignInEndpoint signIn_;
    HttpApi* api_ = nullptr;
    int sessions_ = 0;
    QHash<QString, int> sessionsByAccount_;
    GuardedTcpServer::Limits limits_;
    GuardedTcpServer* guard_ = nullptr;
};

}  // namespace tarvex::server
