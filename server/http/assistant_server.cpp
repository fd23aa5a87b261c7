#include "assistant_server.h"

#include "server/http/http_api.h"
#include "server/http/http_log.h"
#include "server/http/tcp_keep_alive.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>

namespace tarvex::server {

namespace {

bool isWebSocketUpgrade(const QHttpServerRequest& request) {
    return request.value("upgrade").trimmed().compare("websocket", Qt::CaseInsensitive) == 0;
}

bool needsToken(const QString& path) {
    return path == QLatin1String("/ws") || path.startsWith(QLatin1String("/v1/"));
}

// Refusals are sentences in plain text: a client may show the body to its user as it stands.
const QByteArray kPlainText = "text/plain; charset=utf-8";
const QByteArray kTokenRequired = "A valid bearer token is required; sign in again.";

}  // namespace

void AssistantServer::respondJson(const QHttpServerRequest& request, QTcpSocket* socket,
                                  QHttpServerResponder::StatusCode status, const QByteArray& json) {
    auto responder = makeResponder(request, socket);
    responder.write(json, "application/json", status);
}

bool AssistantServer::handleApi(const QHttpServerRequest& request, QTcpSocket* socket,
                                const QString& who) {
    if (!api_ || request.method() != QHttpServerRequest::Method::Post) return false;
    const QString path = request.url().path();
    const bool resume = path == QLatin1String("/v1/resume/extract_pdf_text");
    const bool job = path == QLatin1String("/v1/job/extract_text");
    if (!resume && !job) return false;
    // The reply may come later: the responder waits, and is dropped if the client leaves.
    auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
    QPointer<QTcpSocket> alive(socket);
    auto reply = [responder, alive](ApiReply r) {
        if (!alive) return;
        responder->write(r.body, r.contentType,
                         static_cast<QHttpServerResponder::StatusCode>(r.status));
    };
    if (resume)
        api_->extractResumeText(request.body(), request.value("content-type"), who, reply);
    else
        api_->extractJobText(request.body(), who, reply);
    return true;
}

std::optional<QString> bearerToken(const QByteArray& headerValue) {
    const QByteArray value = headerValue.trimmed();
    if (value.size() <= 7 || value.left(7).compare("Bearer ", Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const QString token = QString::fromLatin1(value.mid(7)).trimmed();
    if (token.isEmpty()) return std::nullopt;
    return token;
}

AssistantServer::AssistantServer(TokenVerifier verifier, SessionServices services,
                                 SignInServices signIn, HttpApi* api, QObject* parent)
    : QAbstractHttpServer(parent),
      verifier_(std::move(verifier)),
      services_(std::move(services)),
      signIn_(signIn),
      api_(api) {
    limits_.maxConnections = GuardedTcpServer::connectionCapFromDescriptorLimit();
    limits_.maxRequestBytes = kMaxUnansweredBytes;
    if (!services_.frameBudget)
        services_.frameBudget =
            std::make_shared<FrameBudget>(FrameBudget::Limits{}, services_.nowMs);
    connect(this, &QAbstractHttpServer::newWebSocketConnection, this,
            &AssistantServer::acceptWebSockets);
}

AssistantServer::~AssistantServer() = default;

std::optional<QString> AssistantServer::account(const QHttpServerRequest& request) const {
    const auto token = bearerToken(request.value("authorization"));
    if (!token || !verifier_) return std::nullopt;
    return verifier_(*token);
}

HeadVerdict AssistantServer::judge(const RequestHead& head) const {
    if (!needsToken(head.path)) return {};
    const auto token = bearerToken(head.header("authorization").value_or(QByteArray()));
    const std::optional<QString> who = token && verifier_ ? verifier_(*token) : std::nullopt;
    if (!who) return {false, 401, kTokenRequired, kPlainText};
    if (head.path == QLatin1String("/ws")) {
        if (const std::optional<QString> refusal = realtimeRefusal(*who))
            return {false, 429, refusal->toUtf8(), kPlainText};
    }
    return {true, 0, {}};
}

std::optional<QString> AssistantServer::realtimeRefusal(const QString& account) const {
    if (sessionsByAccount_.value(account) >= kMaxSessionsPerAccount)
        return QStringLiteral("this account has %1 realtime connections open already")
            .arg(kMaxSessionsPerAccount);
    if (services_.frameBudget && services_.frameBudget->inDebt(account))
        return QStringLiteral("this account sent more than the server takes; try again shortly");
    return std::nullopt;
}

quint16 AssistantServer::listen(const QHostAddress& address, quint16 port) {
    auto* server = new GuardedTcpServer(
        limits_, [this](const RequestHead& head) { return judge(head); }, this);
    if (!server->listen(address, port)) {
        delete server;
        return 0;
    }
    bind(server);
    guard_ = server;
    return server->serverPort();
}

bool AssistantServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    if (GuardedTcpServer::answeredByGuard(socket)) return true;
    const QString path = request.url().path();
    if (isWebSocketUpgrade(request)) {
        // Returning true lets the upgrade go ahead; false ends in missingHandler's refusal.
        const bool accepted = path == QLatin1String("/ws") && account(request).has_value();
        // Frames have their own size limit on the WebSocket; the connection is long-lived.
        if (accepted) {
            GuardedTcpServer::release(socket);
            if (!enableTcpKeepAlive(*socket))
                qCWarning(lcHttp).noquote()
                    << "[http] cannot turn on TCP keepalive for a realtime connection";
        }
        return accepted;
    }
    if (path == QLatin1String("/auth") || path.startsWith(QLatin1String("/auth/")))
        return signIn_.handle(request, socket,
                              [&request, socket] { return makeResponder(request, socket); });
    if (path == QLatin1String("/healthz")) {
        respondJson(request, socket, QHttpServerResponder::StatusCode::Ok, R"({"status":"ok"})");
        return true;
    }
    if (path.startsWith(QLatin1String("/v1/"))) {
        const std::optional<QString> who = account(request);
        if (!who) {
            makeResponder(request, socket)
                .write(kTokenRequired, kPlainText, QHttpServerResponder::StatusCode::Unauthorized);
            return true;
        }
        return handleApi(request, socket, *who);
    }
    return false;
}

void AssistantServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    if (GuardedTcpServer::answeredByGuard(socket)) return;
    if (isWebSocketUpgrade(request)) {
        const bool known = request.url().path() == QLatin1String("/ws");
        if (known)
            makeResponder(request, socket)
                .write(kTokenRequired, kPlainText, QHttpServerResponder::StatusCode::Unauthorized);
        else
            respondJson(request, socket, QHttpServerResponder::StatusCode::NotFound,
                        R"({"error":"not found"})");
        return;
    }
    respondJson(request, socket, QHttpServerResponder::StatusCode::NotFound,
                R"({"error":"not found"})");
}

void AssistantServer::acceptWebSockets() {
    while (hasPendingWebSocketConnections()) {
        std::unique_ptr<QWebSocket> socket = nextPendingWebSocketConnection();
        if (!socket) continue;
        // A client may close right behind its upgrade request; its socket handled that close
        // while it waited here, and will never say so again.
        if (socket->state() != QAbstractSocket::ConnectedState) continue;
        // Checked again on the socket itself: the upgrade was approved for its request.
        const auto token = bearerToken(socket->request().rawHeader("Authorization"));
        const auto who = token && verifier_ ? verifier_(*token) : std::nullopt;
        if (!who) {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated,
                          QStringLiteral("a valid bearer token is required"));
            continue;
        }
        // Judged by its head already; upgrades that were on their way at once are counted here.
        if (const std::optional<QString> refusal = realtimeRefusal(*who)) {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated, *refusal);
            continue;
        }
        auto* session = new WsSession(std::move(socket), *who, services_, this);
        // Checked again at every frame: deleting the account or revoking its tokens ends the
        // session at once.
        session->setTokenCheck(
            [verifier = verifier_, token = *token, who = *who] { return verifier(token) == who; });
        ++sessions_;
        ++sessionsByAccount_[*who];
        // A session closed by the server stops counting at once, while its socket still waits
        // a moment for the client's answer to the close.
        connect(session, &WsSession::finished, this, [this, session] {
            --sessions_;
            if (--sessionsByAccount_[session->account()] <= 0)
                sessionsByAccount_.remove(session->account());
        });
        connect(session, &WsSession::gone, session, &QObject::deleteLater);
    }
}

}  // namespace tarvex::server
