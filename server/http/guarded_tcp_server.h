#pragma once

#include "server/http/request_head.h"
#include "server/support/log_throttle.h"

#include <QTcpServer>

#include <chrono>
#include <functional>

class QTcpSocket;

namespace tarvex::server {

// What to do with a request, judged by its head alone.
struct HeadVerdict {
    bool authenticated = false;  // it carries a valid token for an endpoint that needs one
    int refuseStatus = 0;        // not 0: answer this at once, without reading the body
    QByteArray refuseBody;
    QByteArray refuseContentType = "text/plain; charset=utf-8";
};
using HeadJudge = std::function<HeadVerdict(const RequestHead&)>;

// Accepts connections for the HTTP layer and keeps each within bounds before that layer, which
// buffers a whole request before anyone can refuse it, gets to see it:
// - every request head is read here first and judged; a refused one (such as an endpoint that
//   needs a token, without a valid one) is answered at once and its body never read;
// - heads and bodies have time limits; a connection that sends too slowly is answered 408 and
//   closed, an idle one just closed;
// - a request may hold at most maxRequestBytes, one that is not authenticated at most
//   maxAnonymousRequestBytes, and all connections together at most anonymousBudgetBytes of
//   requests not authenticated; the connection that would go beyond is refused;
// - a refusal is written, the connection half-closed, and what the client still sends drained
//   within maxRefusedDrainBytes and refusedDrainTimeout before the connection goes;
// - at most maxConnections are open at once: one more is answered 503 and closed at once, and
//   the server accepts again as soon as one closes. Should the process still run out of
//   descriptors, accepting pauses briefly instead of stopping for good.
// A response (any bytes written) ends the request: its bytes no longer count. A connection
// upgraded to WebSocket is released from all of this with release().
class GuardedTcpServer final : public QTcpServer {
    Q_OBJECT
public:
    struct Limits {
        qint64 maxHeadBytes = 32 * 1024;
        qint64 maxRequestBytes = 16 * 1024 * 1024;
        qint64 maxAnonymousRequestBytes = 64 * 1024;
        qint64 anonymousBudgetBytes = 8 * 1024 * 1024;
        std::chrono::milliseconds headTimeout{10000};
        std::chrono::milliseconds anonymousBodyTimeout{10000};
        std::chrono::milliseconds bodyTimeout{120000};
        int maxConnections = 1000;
        // After a refusal the rest of the request is read and dropped, up to this much and for
        // up to this long: a client that reads only once it has sent its whole request (as many
        // do) then gets the answer instead of a reset in the middle of its upload.
        qint64 maxRefusedDrainBytes = 32 * 1024 * 1024;
        std::chrono::milliseconds refusedDrainTimeout{10000};
    };

    GuardedTcpServer(Limits limits, HeadJudge judge, QObject* parent = nullptr);
    ~GuardedTcpServer() override;

    // The connection became a WebSocket: its frames have limits of their own.
    static void release(QTcpSocket* socket);
    // Whether the guard answered this connection itself: the HTTP layer must not answer again.
    static bool answeredByGuard(const QTcpSocket* socket);

    int connectionCount() const { return connections_; }
    // Bytes of unauthenticated requests buffered now, over all connections.
    qint64 anonymousBytes() const { return anonymousBytes_; }
    const Limits& limits() const { return limits_; }

    // How many connections fit under the process's descriptor limit: half of what is left of it
    // once the descriptors open now and a reserve are set aside, so that outgoing fetches, files
    // and worker processes still find descriptors. At least 1.
    static int connectionCapFromDescriptorLimit();

protected:
    void incomingConnection(qintptr handle) override;

private:
    friend class GuardedConnection;
    void connectionClosed();
    bool takeAnonymous(qint64 bytes);
    void giveBackAnonymous(qint64 bytes) { anonymousBytes_ -= bytes; }
    void logRefusal(const QString& what);

    Limits limits_;
    HeadJudge judge_;
    int connections_ = 0;
    qint64 anonymousBytes_ = 0;
    bool acceptPaused_ = false;
    LogThrottle refusals_;
};

}  // namespace tarvex::server
