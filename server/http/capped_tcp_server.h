#pragma once

#include <QTcpServer>

namespace tarvex::server {

// Accepts connections like QTcpServer, but closes any connection that sends more than `maxBytes`
// before the server answers: the HTTP layer buffers a whole request body before anyone can refuse
// it, so without this one client could fill the server's memory. A response starts a fresh budget;
// a connection upgraded to WebSocket is released from it with `release` (its frames have a
// limit of their own).
class CappedTcpServer final : public QTcpServer {
    Q_OBJECT
public:
    explicit CappedTcpServer(qint64 maxBytes, QObject* parent = nullptr);

    static void release(QTcpSocket* socket);

protected:
    void incomingConnection(qintptr handle) override;

private:
    qint64 maxBytes_;
};

}  // namespace tarvex::server
