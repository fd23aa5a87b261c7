#pragma once

// A bare HTTP/1.1 client over one TCP connection, for tests that must control what a browser or
// an attacker sends byte by byte: the source address (any of 127.0.0.0/8), partial heads and
// bodies, and requests that a well-behaved client would never make.

#include "tests/support/await.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <chrono>
#include <optional>

namespace tarvex::test {

struct RawResponse {
    int status = 0;
    QByteArray head;
    QByteArray body;

    QByteArray header(const QByteArray& name) const {
        for (const QByteArray& line : head.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return line.mid(colon + 1).trimmed();
        }
        return {};
    }
};

class RawClient {
public:
    // Connects from `from` (any loopback address works on Linux) when it is not null.
    explicit RawClient(quint16 port, const QHostAddress& from = QHostAddress()) {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { received += socket.readAll(); });
        if (!from.isNull()) socket.bind(from);
        socket.connectToHost(QHostAddress::LocalHost, port);
    }
    bool waitConnected() {
        return runUntil([this] {
                   return socket.state() == QAbstractSocket::ConnectedState ||
                          socket.state() == QAbstractSocket::UnconnectedState;
               }) &&
               socket.state() == QAbstractSocket::ConnectedState;
    }
    void send(const QByteArray& bytes) {
        if (socket.state() != QAbstractSocket::ConnectedState) waitConnected();
        socket.write(bytes);
        socket.flush();
    }
    bool closed() const { return socket.state() == QAbstractSocket::UnconnectedState; }

    // The response once it is complete (by Content-Length, or the connection's end).
    std::optional<RawResponse> complete() const {
        const qsizetype end = received.indexOf("\r\n\r\n");
        if (end < 0) return std::nullopt;
        RawResponse r;
        r.head = received.left(end);
        const QList<QByteArray> statusLine = r.head.left(r.head.indexOf("\r\n")).split(' ');
        r.status = statusLine.size() > 1 ? statusLine[1].toInt() : 0;
        r.body = received.mid(end + 4);
        bool known = false;
        const qsizetype length = r.header("Content-Length").toLongLong(&known);
        if (known && r.body.size() < length && !closed()) return std::nullopt;
        if (known) r.body.truncate(length);
        return r;
    }
    std::optional<RawResponse> waitResponse(
        std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        runUntil([this] { return complete().has_value() || closed(); }, limit);
        return complete();
    }

    QTcpSocket socket;
    QByteArray received;
};

inline QByteArray formPost(const QByteArray& path, const QByteArray& form,
                           const QByteArray& extraHeaders = {}) {
    return "POST " + path +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n" +
           extraHeaders + "Content-Length: " + QByteArray::number(form.size()) + "\r\n\r\n" + form;
}

}  // namespace tarvex::test
