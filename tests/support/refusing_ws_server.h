#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <stdexcept>
#include <vector>

namespace tarvex::test {

// A server on 127.0.0.1 that takes TCP connections and either answers the WebSocket upgrade with
// a plain HTTP status (503 unless told otherwise) or stays silent (a stalled handshake).
class RefusingServer : public QObject {
public:
    enum class Mode { refuse, silent };

    explicit RefusingServer(Mode mode, QByteArray status = "503 Service Unavailable")
        : mode_(mode), status_(std::move(status)) {
        if (!server_.listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("cannot listen");
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                ++attempts;
                sockets_.push_back(s);
                if (mode_ == Mode::silent) continue;
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    s->readAll();
                    s->write("HTTP/1.1 " + status_ +
                             "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    s->disconnectFromHost();
                });
            }
        });
    }
    QString url() const { return QStringLiteral("ws://127.0.0.1:%1/ws").arg(server_.serverPort()); }
    int attempts = 0;

private:
    Mode mode_;
    QByteArray status_;
    QTcpServer server_;
    std::vector<QPointer<QTcpSocket>> sockets_;
};

}  // namespace tarvex::test
