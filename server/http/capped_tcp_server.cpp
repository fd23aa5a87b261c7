#include "server/http/capped_tcp_server.h"

#include "server/http/http_log.h"

#include <QTcpSocket>

namespace tarvex::server {

namespace {

constexpr char kBudget[] = "tarvexReadBudget";
constexpr char kReleased[] = "tarvexBudgetReleased";

}  // namespace

CappedTcpServer::CappedTcpServer(qint64 maxBytes, QObject* parent)
    : QTcpServer(parent), maxBytes_(maxBytes) {}

void CappedTcpServer::release(QTcpSocket* socket) {
    if (socket) socket->setProperty(kReleased, true);
}

void CappedTcpServer::incomingConnection(qintptr handle) {
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return;
    }
    socket->setProperty(kBudget, maxBytes_);
    // Connected before the HTTP layer sees the socket, so this runs before it reads: what is
    // waiting now is what it is about to take in.
    connect(socket, &QTcpSocket::readyRead, socket, [socket] {
        if (socket->property(kReleased).toBool()) return;
        const qint64 left = socket->property(kBudget).toLongLong() - socket->bytesAvailable();
        socket->setProperty(kBudget, left);
        if (left < 0) {
            qCWarning(lcHttp).noquote()
                << "[http] closing a connection that sent more than a request"
                   " may hold";
            socket->abort();
        }
    });
    const qint64 maxBytes = maxBytes_;
    connect(socket, &QTcpSocket::bytesWritten, socket,
            [socket, maxBytes] { socket->setProperty(kBudget, maxBytes); });
    addPendingConnection(socket);
}

}  // namespace tarvex::server
