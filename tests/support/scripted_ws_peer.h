#pragma once

#include <QHostAddress>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <memory>
#include <stdexcept>
#include <vector>

namespace tarvex::test {

// A scripted WebSocket peer on 127.0.0.1 that records handshakes and frames.
class ScriptedPeer : public QObject {
public:
    struct Connection {
        QPointer<QWebSocket> socket;
        QList<QByteArray> headerNames;
        QByteArray authorization;
        QStringList frames;
    };

    ScriptedPeer() : server_("tarvex-test-peer", QWebSocketServer::NonSecureMode) {
        if (!server_.listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("cannot listen");
        QObject::connect(&server_, &QWebSocketServer::newConnection, this, [this] {
            while (QWebSocket* s = server_.nextPendingConnection()) {
                s->setParent(this);  // the server hands its sockets over; they end with the peer
                auto c = std::make_shared<Connection>();
                c->socket = s;
                const QNetworkRequest request = s->request();
                for (const QByteArray& name : request.rawHeaderList())
                    c->headerNames << name.toLower();
                c->authorization = request.rawHeader("Authorization");
                QObject::connect(s, &QWebSocket::textMessageReceived, this,
                                 [this, c](const QString& frame) {
                                     c->frames << frame;
                                     if (onFrame) onFrame(*c, frame);
                                 });
                connections.push_back(c);
            }
        });
    }
    QByteArray url() const {
        return "ws://127.0.0.1:" + QByteArray::number(server_.serverPort()) + "/ws";
    }
    std::shared_ptr<Connection> last() const {
        return connections.empty() ? nullptr : connections.back();
    }
    void close() { server_.close(); }

    std::vector<std::shared_ptr<Connection>> connections;
    // Called for every frame a connection receives, after it is recorded.
    std::function<void(Connection&, const QString&)> onFrame;

private:
    QWebSocketServer server_;
};

}  // namespace tarvex::test
