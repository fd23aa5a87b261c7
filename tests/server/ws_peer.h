#pragma once

#include "tests/support/await.h"

#include <QNetworkRequest>
#include <QStringList>
#include <QTcpSocket>
#include <QUrl>
#include <QWebSocket>

#include <memory>

#include <nlohmann/json.hpp>

namespace tarvex::test {

// A client socket on the server's "/ws" that records what the server says.
struct WsPeer {
    QWebSocket socket;
    QStringList frames;
    bool refused = false;
    WsPeer() {
        QObject::connect(&socket, &QWebSocket::textMessageReceived,
                         [this](const QString& f) { frames << f; });
        QObject::connect(&socket, &QWebSocket::disconnected, [this] { refused = true; });
    }
    bool open(quint16 port, const QByteArray& authorization) {
        QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(port)));
        if (!authorization.isEmpty()) request.setRawHeader("Authorization", authorization);
        socket.open(request);
        runUntil([&] { return socket.state() == QAbstractSocket::ConnectedState || refused; });
        return socket.state() == QAbstractSocket::ConnectedState;
    }
    nlohmann::json frame(int i) const { return nlohmann::json::parse(frames.at(i).toStdString()); }
    // The frames of one type, parsed.
    std::vector<nlohmann::json> framesOfType(const char* type) const {
        std::vector<nlohmann::json> out;
        for (const QString& f : frames) {
            auto j = nlohmann::json::parse(f.toStdString(), nullptr, false);
            if (j.is_object() && j.value("type", "") == type) out.push_back(std::move(j));
        }
        return out;
    }
};

// A connection that completes the WebSocket upgrade on "/ws" and then goes quiet without
// closing, as a laptop that went to sleep does: it sends nothing more and reads nothing more, so
// it answers no ping. Nothing when the upgrade was refused.
inline std::unique_ptr<QTcpSocket> quietWebSocket(quint16 port, const QByteArray& authorization) {
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHost, port);
    if (!socket->waitForConnected(5000)) return nullptr;
    socket->write(
        "GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
        "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
        "Sec-WebSocket-Version: 13\r\nAuthorization: " +
        authorization + "\r\n\r\n");
    QByteArray head;
    const bool answered = runUntil([&] {
        // No further than the end of the head.
        while (socket->bytesAvailable() > 0 && !head.endsWith("\r\n\r\n")) head += socket->read(1);
        return head.endsWith("\r\n\r\n") || socket->state() != QAbstractSocket::ConnectedState;
    });
    if (!answered || !head.startsWith("HTTP/1.1 101")) return nullptr;
    // Reads nothing more: once this small buffer is full, the kernel's fill up behind it.
    socket->setReadBufferSize(1);
    return socket;
}

}  // namespace tarvex::test
