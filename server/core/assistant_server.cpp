#include "assistant_server.h"

#include "server/auth/account_store.h"
#include "server/auth/login_rate_limiter.h"
#include "server/auth/token_signer.h"
#include "server/core/capped_tcp_server.h"
#include "server/core/http_api.h"
#include "server/core/sign_in_pages.h"

#include <QDebug>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>
#include <QThreadPool>
#include <QUrlQuery>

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

void AssistantServer::respondHtml(const QHttpServerRequest& request, QTcpSocket* socket,
                                  QHttpServerResponder::StatusCode status, const QByteArray& html) {
    auto responder = makeResponder(request, socket);
    writeHtml(responder, status, html);
}

void AssistantServer::writeHtml(QHttpServerResponder& responder,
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

bool AssistantServer::handleSignIn(const QHttpServerRequest& request, QTcpSocket* socket) {
    using Status = QHttpServerResponder::StatusCode;
    if (!signIn_.accounts || !signIn_.signer) return false;
    const QString path = request.url().path();
    const bool isGet = request.method() == QHttpServerRequest::Method::Get;
    const bool isPost = request.method() == QHttpServerRequest::Method::Post;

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
        respondHtml(request, socket, Status::BadRequest,
                    refusalPage(QStringLiteral("This sign-in link cannot be used"),
                                QStringLiteral("It does not lead back to the Tarvex app on this "
                                               "computer. Start the sign-in from the app again.")));
        return true;
    }
    SignInPageOptions page{redirect.toString(QUrl::FullyEncoded), {}, {}, signIn_.allowSignup};

    if (isGet && (path == QLatin1String("/auth") || path == QLatin1String("/auth/"))) {
        respondHtml(request, socket, Status::Ok, signInPage(page));
        return true;
    }
    const bool login = isPost && path == QLatin1String("/auth/login");
    const bool signup = isPost && path == QLatin1String("/auth/signup") && signIn_.allowSignup;
    if (!login && !signup) return false;

    const QString name = field("name").trimmed();
    const QString password = field("password");
    page.accountName = name;
    const QString limiterKey = request.remoteAddress().toString() + QLatin1Char('|') + name;
    if (signIn_.limiter && !signIn_.limiter->allowed(limiterKey)) {
        page.error = QStringLiteral("Too many failed attempts. Try again in a few minutes.");
        respondHtml(request, socket, Status::TooManyRequests, signInPage(page));
        return true;
    }
    // Password hashing takes a good part of a second: off the network thread, answered later.
    auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
    QPointer<QTcpSocket> alive(socket);
    AccountStore* accounts = signIn_.accounts;
    QThreadPool::globalInstance()->start([link = link_, accounts, login, name, password, alive,
                                          responder, limiterKey, redirect, page]() mutable {
        const bool ok =
            login ? accounts->verify(name, password) : accounts->createAccount(name, password);
        std::lock_guard lock(link->mutex);
        if (!link->server) return;
        QMetaObject::invokeMethod(
            link->server,
            [link, ok, login, name, alive, responder, limiterKey, redirect, page]() mutable {
                AssistantServer* self = link->server;
                if (!self) return;
                if (self->signIn_.limiter) {
                    if (ok)
                        self->signIn_.limiter->recordSuccess(limiterKey);
                    else
                        self->signIn_.limiter->recordFailure(limiterKey);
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
                const QUrl target = redirectWithToken(redirect, self->signIn_.signer->issue(name));
                responder->write({{"Location", target.toString(QUrl::FullyEncoded).toUtf8()},
                                  {"Cache-Control", "no-store"}},
                                 Status::Found);
            },
            Qt::QueuedConnection);
    });
    return true;
}

bool AssistantServer::handleApi(const QHttpServerRequest& request, QTcpSocket* socket) {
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
        responder->write(r.json, "application/json",
                         static_cast<QHttpServerResponder::StatusCode>(r.status));
    };
    if (resume)
        api_->extractResumeText(request.body(), request.value("content-type"), reply);
    else
        api_->extractJobText(request.body(), reply);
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
      api_(api),
      link_(std::make_shared<Link>()) {
    link_->server = this;
    connect(this, &QAbstractHttpServer::newWebSocketConnection, this,
            &AssistantServer::acceptWebSockets);
}

AssistantServer::~AssistantServer() {
    std::lock_guard lock(link_->mutex);
    link_->server = nullptr;
}

std::optional<QString> AssistantServer::account(const QHttpServerRequest& request) const {
    const auto token = bearerToken(request.value("authorization"));
    if (!token || !verifier_) return std::nullopt;
    return verifier_(*token);
}

quint16 AssistantServer::listen(const QHostAddress& address, quint16 port) {
    auto* server = new CappedTcpServer(kMaxUnansweredBytes, this);
    if (!server->listen(address, port)) {
        delete server;
        return 0;
    }
    bind(server);
    return server->serverPort();
}

bool AssistantServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    const QString path = request.url().path();
    if (isWebSocketUpgrade(request)) {
        // Returning true lets the upgrade go ahead; false ends in missingHandler's refusal.
        const bool accepted = path == QLatin1String("/ws") && account(request).has_value();
        // Frames have their own size limit on the WebSocket.
        if (accepted) CappedTcpServer::release(socket);
        return accepted;
    }
    if (path == QLatin1String("/auth") || path.startsWith(QLatin1String("/auth/")))
        return handleSignIn(request, socket);
    if (path == QLatin1String("/healthz")) {
        respondJson(request, socket, QHttpServerResponder::StatusCode::Ok, R"({"status":"ok"})");
        return true;
    }
    if (path.startsWith(QLatin1String("/v1/"))) {
        if (!account(request)) {
            respondJson(request, socket, QHttpServerResponder::StatusCode::Unauthorized,
                        R"({"error":"a valid bearer token is required"})");
            return true;
        }
        return handleApi(request, socket);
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
