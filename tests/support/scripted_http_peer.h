#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for tests: it records every request and answers each with
// what the test's handler returns, or holds the connection open without answering.

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <optional>
#include <vector>

namespace tarvex::test {

struct HttpRequestRecord {
    QByteArray method;
    QByteArray path;                        // with its query
    QHash<QByteArray, QByteArray> headers;  // names lower-cased
    QByteArray body;
};

struct HttpReplyScript {
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    bool hang = false;  // never answer: for time-out tests
};

class ScriptedHttpPeer {
public:
    using Handler = std::function<HttpReplyScript(const HttpRequestRecord&)>;

    explicit ScriptedHttpPeer(Handler handler) : handler_(std::move(handler)) {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead,
                                 [this, socket] { onData(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    quint16 port() const { return server_.serverPort(); }
    QString url(const QString& path = {}) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
    }
    std::vector<HttpRequestRecord> requests() const {
        QMutexLocker lock(&mutex_);
        return requests_;
    }

private:
    void onData(QTcpSocket* socket) {
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0) return;
        HttpRequestRecord request;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                       lines[i].mid(colon + 1).trimmed());
        }
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        if (buffer.size() < headerEnd + 4 + length) return;
        request.body = buffer.mid(headerEnd + 4, length);
        buffers_.remove(socket);
        {
            QMutexLocker lock(&mutex_);
            requests_.push_back(request);
        }
        const HttpReplyScript reply = handler_(request);
        if (reply.hang) return;
        socket->write("HTTP/1.1 " + QByteArray::number(reply.status) +
                      " Scripted\r\nContent-Type: " + reply.contentType +
                      "\r\nContent-Length: " + QByteArray::number(reply.body.size()) +
                      "\r\nConnection: close\r\n\r\n" + reply.body);
        socket->disconnectFromHost();
    }

    Handler handler_;
    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> buffers_;
    mutable QMutex mutex_;
    std::vector<HttpRequestRecord> requests_;
};

}  // namespace tarvex::test
