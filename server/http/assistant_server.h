#pragma once

#include "server/http/sign_in_endpoint.h"
#include "server/realtime/ws_session.h"

#include <QAbstractHttpServer>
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
    bool handleApi(const QHttpServerRequest& request, QTcpSocket* socket);
    std::optional<QString> account(const QHttpServerRequest& request) const;

    TokenVerifier verifier_;
    SessionServices services_;
    SignInEndpoint signIn_;
    HttpApi* api_ = nullptr;
    int sessions_ = 0;
};

}  // namespace tarvex::server
