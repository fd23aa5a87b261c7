#pragma once

// An OpenAI-compatible chat-completions stand-in on 127.0.0.1 for tests: it answers every request
// with a streamed completion (server-sent events, chunked), its pieces at the pace the test's
// handler sets, and can break the stream off part way in the ways real services do.

#include "tests/support/scripted_http_peer.h"

#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <vector>

namespace tarvex::test {

struct ChatStreamScript {
    enum class End {
        done,         // "[DONE]" and the closing chunk
        cut,          // the connection is reset after `pieces`
        closedEarly,  // the body ends cleanly after `pieces`, without "[DONE]"
        errorEvent,   // an error event follows `pieces`
    };
    QStringList pieces;
    std::chrono::milliseconds firstPiece{0};
    std::chrono::milliseconds interval{0};
    QString model = QStringLiteral("stand-in-model-2026-01");
    End end = End::done;
};

class StreamingChatPeer {
public:
    using Handler = std::function<ChatStreamScript(const HttpRequestRecord&)>;

    explicit StreamingChatPeer(Handler handler) : handler_(std::move(handler)) {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead,
                                 [this, socket, buffer] { onData(socket, *buffer); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
    const std::vector<HttpRequestRecord>& requests() const { return requests_; }

    // One event's bytes as a chunk of the chunked body.
    static QByteArray chunk(const QByteArray& data) {
        return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
    }
    static QByteArray pieceEvent(const QString& piece, const QString& model) {
        const nlohmann::json event{
            {"id", "chatcmpl-stand-in"},
            {"object", "chat.completion.chunk"},
            {"model", model.toStdString()},
            {"choices", {{{"index", 0}, {"delta", {{"content", piece.toStdString()}}}}}}};
        return "data: " + QByteArray::fromStdString(event.dump()) + "\n\n";
    }

private:
    void onData(QTcpSocket* socket, QByteArray& buffer) {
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
        buffer.clear();
        requests_.push_back(request);
        const ChatStreamScript script = handler_(request);
        socket->write(
            "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-cache\r\n"
            "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
        // A comment first, as services send to keep the line open: it carries no text.
        socket->write(chunk(": keep-alive\n\n"));
        QPointer<QTcpSocket> target(socket);
        for (qsizetype i = 0; i <= script.pieces.size(); ++i) {
            // Piece i at firstPiece + i intervals, the end an interval after the last piece.
            const auto at = script.firstPiece + script.interval * i;
            QTimer::singleShot(at, socket, [target, script, i] {
                if (!target) return;
                if (i < script.pieces.size()) {
                    target->write(chunk(pieceEvent(script.pieces[i], script.model)));
                    return;
                }
                switch (script.end) {
                    case ChatStreamScript::End::done:
                        target->write(chunk("data: [DONE]\n\n") + "0\r\n\r\n");
                        target->disconnectFromHost();
                        break;
                    case ChatStreamScript::End::cut:
                        target->flush();
                        target->abort();
                        break;
                    case ChatStreamScript::End::closedEarly:
                        target->write("0\r\n\r\n");
                        target->disconnectFromHost();
                        break;
                    case ChatStreamScript::End::errorEvent:
                        target->write(
                            chunk(R"(data: {"error":{"message":"the model is overloaded"}})"
                                  "\n\n") +
                            "0\r\n\r\n");
                        target->disconnectFromHost();
                        break;
                }
            });
        }
    }

    Handler handler_;
    QTcpServer server_;
    std::vector<HttpRequestRecord> requests_;
};

}  // namespace tarvex::test
