#include "assistant_server.h"

#include <QDebug>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpSocket>

namespace tarvex::server {

namespace {

bool isWebSocketUpgrade(const QHttpServerRequest& request) {
    return request.value("upgrade").trimmed().compare("websocket", Qt::CaseInsensitive) == 0;
}

}  // namespace

void AssistantServer::respondJson(const QHttpServerRequest& request, QTcpSocket* socket,
                                  QHttpServerResponder::StatusCode status, const QByteArray& json) {
    auto responder = makeResponder(request, socket);
    responder.write(json, "application/json", status);
}

std::optional<QString> bearerToken(const QByteArray& headerValue) {
    const QByteArray value = headerValue.trimmed();
    if (value.size() <= 7 || value.left(7).compare("Bearer ", Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const QString token = QString::fromLatin1(value.mid(7)).trimmed();
    if (token.isEmpty()) return std::nullopt;
    return token;
}

AssistantServer::AssistantServer(TokenVerifier verifier, SessionServices services, QObject* parent)
    : QAbstractHttpServer(parent), verifier_(std::move(verifier)), services_(std::move(services)) {
    connect(this, &QAbstractHttpServer::newWebSocketConnection, this,
            &AssistantServer::acceptWebSockets);
}

std::optional<QString> AssistantServer::account(const QHttpServerRequest& request) const {
    const auto token = bearerToken(request.value("authorization"));
    if (!token || !verifier_) return std::nullopt;
    return verifier_(*token);
}

bool AssistantServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    const QString path = request.url().path();
    if (isWebSocketUpgrade(request)) {
        // Returning true lets the upgrade go ahead; false ends in missingHandler's refusal.
        return path == QLatin1String("/ws") && account(request).has_value();
    }
    if (path == QLatin1String("/healthz")) {
        respondJson(request, socket, QHttpServerResponder::StatusCode::Ok, R"({"status":"ok"})");
        return true;
    }
    if (path.startsWith(QLatin1String("/v1/")) && !account(request)) {
        respondJson(request, socket, QHttpServerResponder::StatusCode::Unauthorized,
                    R"({"error":"a valid bearer token is required"})");
        return true;
    }
    return false;
}

void AssistantServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    if (isWebSocketUpgrade(request)) {
        const bool known = request.url().path() == QLatin1String("/ws");
        respondJson(
            request, socket,
            known ? QHttpServerResponder::StatusCode::Unauthorized
                  : QHttpServerResponder::StatusCode::NotFound,
            known ? R"({"error":"a valid bearer token is required"})" : R"({"error":"not found"})");
        return;
    }
    respondJson(request, socket, QHttpServerResponder::StatusCode::NotFound,
                R"({"error":"not found"})");
}

void AssistantServer::acceptWebSockets() {
    while (hasPendingWebSocketConnections()) {
        std::unique_ptr<QWebSocket> socket = nextPendingWebSocketConnection();
        if (!socket) continue;
        // Checked again on the socket itself: the upgrade was approved for its request.
        const auto token = bearerToken(socket->request().rawHeader("Authorization"));
        const auto who = token && verifier_ ? verifier_(*token) : std::nullopt;
        if (!who) {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated,
                          QStringLiteral("a valid bearer token is required"));
            continue;
        }
        auto* session = new WsSession(std::move(socket), *who, services_, this);
        ++sessions_;
        connect(session, &WsSession::finished, this, [this, session] {
            --sessions_;
            session->deleteLater();
        });
    }
}

}  // namespace tarvex::server
