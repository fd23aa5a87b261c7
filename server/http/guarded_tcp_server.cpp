#include "server/http/guarded_tcp_server.h"

#include "server/http/http_log.h"

#include <QDir>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarvex::server {

namespace {

constexpr char kAnsweredByGuard[] = "tarvexAnsweredByGuard";
constexpr char kGuardName[] = "tarvexConnectionGuard";

QByteArray reasonPhrase(int status) {
    switch (status) {
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 404:
            return "Not Found";
        case 408:
            return "Request Timeout";
        case 411:
            return "Length Required";
        case 413:
            return "Content Too Large";
        case 429:
            return "Too Many Requests";
        case 431:
            return "Request Header Fields Too Large";
        case 503:
            return "Service Unavailable";
        default:
            return "Error";
    }
}

const QByteArray kPlainText = "text/plain; charset=utf-8";

QByteArray closingResponse(int status, const QByteArray& body,
                           const QByteArray& contentType = kPlainText) {
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) +
           "\r\nContent-Type: " + contentType +
           "\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace

// One connection's state, a child of its socket. Sees every byte before the HTTP layer reads it
// (its readyRead slot was connected first), walks the stream request by request and keeps the
// time and size limits.
class GuardedConnection final : public QObject {
public:
    GuardedConnection(GuardedTcpServer* server, QTcpSocket* socket)
        : QObject(socket), server_(server), socket_(socket) {
        setObjectName(QLatin1String(kGuardName));
        deadline_.setSingleShot(true);
        connect(&deadline_, &QTimer::timeout, this, &GuardedConnection::onDeadline);
        connect(socket, &QTcpSocket::readyRead, this, &GuardedConnection::onReadyRead);
        connect(socket, &QTcpSocket::bytesWritten, this, &GuardedConnection::onBytesWritten);
        connect(socket, &QTcpSocket::disconnected, this, &GuardedConnection::close);
        startHeadTimer();
    }
    ~GuardedConnection() override { close(); }

    void release() {
        if (phase_ == Phase::Released) return;
        phase_ = Phase::Released;
        deadline_.stop();
        giveBackAnonymous();
    }

private:
    enum class Phase { Head, Body, Released, Refused };

    const GuardedTcpServer::Limits& limits() const { return server_->limits_; }

    void close() {
        if (closed_) return;
        closed_ = true;
        deadline_.stop();
        giveBackAnonymous();
        if (server_) server_->connectionClosed();
    }

    void giveBackAnonymous() {
        if (server_) server_->giveBackAnonymous(anonymous_);
        anonymous_ = 0;
    }

    void startHeadTimer() {
        if (phase_ == Phase::Head && !awaitingAnswer_) deadline_.start(limits().headTimeout);
    }

    void onBytesWritten() {
        if (phase_ == Phase::Refused) {
            // The answer is out: no more from this side, and the rest of theirs is dropped.
            if (socket_->bytesToWrite() == 0 && !halfClosed_) {
                halfClosed_ = true;
                ::shutdown(int(socket_->socketDescriptor()), SHUT_WR);
            }
            return;
        }
        if (phase_ == Phase::Released) return;
        // The server answered: what the request held is freed, and a new one may start.
        awaitingAnswer_ = false;
        sinceAnswer_ = 0;
        giveBackAnonymous();
        if (phase_ == Phase::Head) startHeadTimer();
    }

    void onDeadline() {
        if (phase_ == Phase::Refused) {
            socket_->abort();
            return;
        }
        if (phase_ == Phase::Head && head_.isEmpty()) {
            socket_->disconnectFromHost();  // idle between requests
            return;
        }
        refuse(408, "The request was sent too slowly.", QStringLiteral("too slow"));
    }

    void onReadyRead() {
        if (phase_ == Phase::Released) return;
        if (phase_ == Phase::Refused) {
            // Closing with unread bytes would reset the connection, and the answer with it.
            drained_ += socket_->skip(socket_->bytesAvailable());
            if (drained_ > limits().maxRefusedDrainBytes) socket_->abort();
            return;
        }
        const qint64 fresh = socket_->bytesAvailable();
        if (fresh <= 0) return;
        sinceAnswer_ += fresh;
        if (sinceAnswer_ > limits().maxRequestBytes) {
            const QString why = QStringLiteral("sent more than a request may hold");
            // A body without a length that runs over is answered like one announced too large;
            // with an earlier request still to be answered, nothing can be said in between.
            if (phase_ == Phase::Body && !awaitingAnswer_) {
                refuse(413, "The request is too large.", why);
                return;
            }
            server_->logRefusal(why);
            socket_->abort();
            return;
        }
        qint64 at = 0;
        while (at < fresh && phase_ != Phase::Refused && socket_->isOpen()) {
            if (phase_ == Phase::Head)
                at += readHead(at, fresh - at);
            else
                at += readBody(fresh - at);
        }
    }

    // Takes head bytes from the fresh data starting at `offset`; returns how many it used.
    qint64 readHead(qint64 offset, qint64 available) {
        const qint64 room = limits().maxHeadBytes - head_.size() + 4;
        const qint64 want = std::min(available, std::max<qint64>(room, 0));
        const QByteArray bytes = socket_->peek(offset + want).mid(offset);
        const qsizetype searchFrom = std::max<qsizetype>(head_.size() - 3, 0);
        head_ += bytes;
        if (!countAnonymous(bytes.size())) return available;
        const qsizetype end = head_.indexOf("\r\n\r\n", searchFrom);
        if (end < 0) {
            if (head_.size() > limits().maxHeadBytes)
                refuse(431, "The request headers are too large.",
                       QStringLiteral("sent too large a head"));
            return available;
        }
        const qint64 used = bytes.size() - (head_.size() - (end + 4));
        const std::optional<RequestHead> head = parseRequestHead(QByteArrayView(head_).first(end));
        head_.clear();
        if (!head) {
            refuse(400, "The request is malformed.", QStringLiteral("sent a malformed head"));
            return available;
        }
        const HeadVerdict verdict = server_->judge_ ? server_->judge_(*head) : HeadVerdict{};
        if (verdict.refuseStatus != 0) {
            refuse(verdict.refuseStatus, verdict.refuseBody, {}, verdict.refuseContentType);
            return available;
        }
        authenticated_ = verdict.authenticated;
        const qint64 maxBody =
            authenticated_ ? limits().maxRequestBytes : limits().maxAnonymousRequestBytes;
        if (head->chunked && !authenticated_) {
            refuse(411, "Send a Content-Length.", {});
            return available;
        }
        openEnded_ = head->chunked;
        bodyLeft_ = head->contentLength.value_or(0);
        if (bodyLeft_ > maxBody) {
            refuse(413, "The request is too large.", QStringLiteral("announced too large a body"));
            return available;
        }
        if (openEnded_ || bodyLeft_ > 0) {
            phase_ = Phase::Body;
            deadline_.start(authenticated_ ? limits().bodyTimeout : limits().anonymousBodyTimeout);
        } else {
            requestComplete();
        }
        return used;
    }

    qint64 readBody(qint64 available) {
        const qint64 used = openEnded_ ? available : std::min(bodyLeft_, available);
        if (!authenticated_ && !countAnonymous(used)) return available;
        if (!openEnded_) {
            bodyLeft_ -= used;
            if (bodyLeft_ == 0) requestComplete();
        }
        return used;
    }

    void requestComplete() {
        // Whatever follows is the next request, judged once this one is answered or its head
        // arrives; no time limit runs while the server works on this one.
        phase_ = Phase::Head;
        awaitingAnswer_ = true;
        deadline_.stop();
    }

    bool countAnonymous(qint64 bytes) {
        if (!server_->takeAnonymous(bytes)) {
            refuse(503, "The server is busy; try again.",
                   QStringLiteral("would exceed the budget for unauthenticated requests"));
            return false;
        }
        anonymous_ += bytes;
        return true;
    }

    void refuse(int status, const QByteArray& body, const QString& why,
                const QByteArray& contentType = kPlainText) {
        if (!why.isEmpty()) server_->logRefusal(why);
        phase_ = Phase::Refused;
        giveBackAnonymous();
        socket_->setProperty(kAnsweredByGuard, true);
        // The HTTP layer sees nothing more of this connection.
        if (QObject* http = server_->parent())
            disconnect(socket_, &QTcpSocket::readyRead, http, nullptr);
        if (socket_->isTransactionStarted()) socket_->commitTransaction();
        drained_ += socket_->skip(socket_->bytesAvailable());
        socket_->write(closingResponse(status, body, contentType));
        deadline_.start(limits().refusedDrainTimeout);
    }

    QPointer<GuardedTcpServer> server_;
    QTcpSocket* socket_;
    QTimer deadline_;
    Phase phase_ = Phase::Head;
    QByteArray head_;
    qint64 bodyLeft_ = 0;
    bool openEnded_ = false;
    bool authenticated_ = false;
    bool awaitingAnswer_ = false;
    qint64 sinceAnswer_ = 0;
    qint64 anonymous_ = 0;
    qint64 drained_ = 0;
    bool halfClosed_ = false;
    bool closed_ = false;
};

GuardedTcpServer::GuardedTcpServer(Limits limits, HeadJudge judge, QObject* parent)
    : QTcpServer(parent), limits_(limits), judge_(std::move(judge)) {
    limits_.maxConnections = std::max(1, limits_.maxConnections);
    // The HTTP layer takes connections at once; nothing waits here.
    setMaxPendingConnections(std::max(limits_.maxConnections, 30));
    connect(this, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError error) {
        // Out of descriptors (or memory): Qt stops accepting for good; try again shortly.
        logRefusal(QStringLiteral("cannot accept a connection (%1); pausing").arg(int(error)));
        pauseAccepting();
        acceptPaused_ = true;
        QTimer::singleShot(250, this, [this] {
            acceptPaused_ = false;
            resumeAccepting();
        });
    });
}

GuardedTcpServer::~GuardedTcpServer() = default;

void GuardedTcpServer::release(QTcpSocket* socket) {
    if (!socket) return;
    // No meta-object of its own: found by name, as findChild<> would match any QObject.
    if (auto* guard =
            socket->findChild<QObject*>(QLatin1String(kGuardName), Qt::FindDirectChildrenOnly))
        static_cast<GuardedConnection*>(guard)->release();
}

bool GuardedTcpServer::answeredByGuard(const QTcpSocket* socket) {
    return socket && socket->property(kAnsweredByGuard).toBool();
}

int GuardedTcpServer::connectionCapFromDescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 1000;
    const long max = static_cast<long>(std::min<rlim_t>(limit.rlim_cur, 1 << 20));
    long open = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    if (fds.exists()) {
        open = long(fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot).size());
    } else {
        for (long fd = 0; fd < std::min(max, 65536L); ++fd)
            if (::fcntl(int(fd), F_GETFD) != -1) ++open;
    }
    constexpr long kReserve = 16;
    return int(std::max<long>(1, (max - open - kReserve) / 2));
}

void GuardedTcpServer::incomingConnection(qintptr handle) {
    if (connections_ >= limits_.maxConnections) {
        static const QByteArray busy =
            closingResponse(503, "The server has too many connections; try again.");
        ::send(int(handle), busy.constData(), size_t(busy.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
        ::close(int(handle));
        logRefusal(QStringLiteral("refused a connection: %1 are open").arg(connections_));
        return;
    }
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        ::close(int(handle));
        return;
    }
    ++connections_;
    // Made before the HTTP layer sees the socket, so the guard reads each byte first.
    new GuardedConnection(this, socket);
    addPendingConnection(socket);
}

void GuardedTcpServer::connectionClosed() {
    --connections_;
}

bool GuardedTcpServer::takeAnonymous(qint64 bytes) {
    if (anonymousBytes_ + bytes > limits_.anonymousBudgetBytes) return false;
    anonymousBytes_ += bytes;
    return true;
}

void GuardedTcpServer::logRefusal(const QString& what) {
    if (const auto suppressed = refusals_.admit())
        qCWarning(lcHttp).noquote() << "[http]" << what + LogThrottle::suppressedNote(*suppressed);
}

}  // namespace tarvex::server
