#include "loopback_redirect_listener.h"

#include "app/support/exception_text.h"
#include "app/support/log_categories.h"

#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

namespace tarvex {

namespace {

// A browser's request line and headers fit easily; anything larger is not a browser.
constexpr qsizetype kMaxRequestBytes = 16 * 1024;

QByteArray httpResponse(int status, const QByteArray& reason, const QByteArray& contentType,
                        const QByteArray& body) {
    QByteArray r = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    if (!contentType.isEmpty()) r += "Content-Type: " + contentType + "\r\n";
    r += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    r += "Cache-Control: no-store\r\nConnection: close\r\n\r\n";
    return r + body;
}

}  // namespace

LoopbackRedirectListener::LoopbackRedirectListener(QObject* parent) : QObject(parent) {
    connect(&server_, &QTcpServer::newConnection, this, &LoopbackRedirectListener::onNewConnection);
}

LoopbackRedirectListener::~LoopbackRedirectListener() {
    close();
}

bool LoopbackRedirectListener::listen() {
    return server_.listen(QHostAddress::LocalHost, 0);
}

quint16 LoopbackRedirectListener::port() const {
    return server_.serverPort();
}

void LoopbackRedirectListener::close() {
    server_.close();
    for (QTcpSocket* socket : findChildren<QTcpSocket*>()) {
        socket->abort();
        socket->deleteLater();
    }
}

QByteArray LoopbackRedirectListener::confirmationPage(bool tokenReceived) {
    const QString title = tokenReceived ? QStringLiteral("Готово") : QStringLiteral("Вход");
    const QString message =
        tokenReceived
            ? QStringLiteral("Вход выполнен. Можно закрыть это окно и вернуться в приложение.")
            : QStringLiteral("Можно закрыть это окно и вернуться в приложение.");
    return QStringLiteral(
               "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
               "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
               "<title>%1</title></head>"
               "<body style=\"font-family:Segoe UI,Arial,sans-serif;padding:24px\">"
               "<h2 style=\"margin:0 0 12px 0\">%1</h2><p style=\"margin:0\">%2</p>"
               "</body></html>")
        .arg(title, message)
        .toUtf8();
}

void LoopbackRedirectListener::onNewConnection() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            QByteArray head = socket->property("tarvexHead").toByteArray() + socket->readAll();
            if (head.size() > kMaxRequestBytes) {
                socket->abort();
                return;
            }
            const qsizetype end = head.indexOf("\r\n\r\n");
            if (end < 0) {
                socket->setProperty("tarvexHead", head);
                return;
            }
            // "GET /auth/callback?state=…&token=… HTTP/1.1".
            const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
            QString token;
            bool accepted = false;
            if (requestLine.size() >= 2 && requestLine.at(0) == "GET") {
                const QUrl target(QString::fromLatin1(requestLine.at(1)));
                const QUrlQuery query(target);
                const QString state =
                    query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
                accepted = target.path() == QLatin1String("/auth/callback") &&
                           !expectedState_.isEmpty() && state == expectedState_;
                if (accepted)
                    token =
                        query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded).trimmed();
            }
            if (!accepted) {
                qCWarning(lcLink) << "[auth] redirect refused: not the sign-in callback of this "
                                     "flow";
                socket->write(httpResponse(400, "Bad Request", "text/html; charset=utf-8",
                                           confirmationPage(false)));
                socket->setParent(nullptr);
                disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
                socket->disconnectFromHost();
                return;
            }
            QByteArray response;
            try {
                response = httpResponse(200, "OK", "text/html; charset=utf-8",
                                        confirmationPage(!token.isEmpty()));
            } catch (...) {
                qCWarning(lcLink).noquote() << "[auth] confirmation page failed: " +
                                                   exceptionText(std::current_exception());
                response = httpResponse(500, "Internal Server Error", {}, {});
            }
            socket->write(response);
            // It finishes sending on its own and deletes itself once closed, even after the
            // listener is gone.
            socket->setParent(nullptr);
            disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
            socket->disconnectFromHost();
            if (onToken) onToken(token);
        });
    }
}

}  // namespace tarvex
