#pragma once

#include "tests/support/await.h"

#include <QNetworkRequest>
#include <QStringList>
#include <QUrl>
#include <QWebSocket>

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

}  // namespace tarvex::test
