// Whatever a client sends to the server's one port, over a real loopback connection: the
// connection guard's walk through request heads and bodies, the HTTP layer behind it, and, after
// an accepted upgrade, the realtime session's WebSocket frames.
#include "server/http/assistant_server.h"
#include "tests/fuzz/fuzz_support.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTcpSocket>

using namespace tarvex;
using namespace tarvex::server;

namespace {

// The bearer token the verifier accepts, as a client would send it.
constexpr char kToken[] = "fuzz.token.sig";

struct Rig {
    Rig()
        : server(
              [](const QString& token) -> std::optional<QString> {
                  if (token == QLatin1String(kToken)) return QStringLiteral("fuzz@example.org");
                  return std::nullopt;
              },
              SessionServices{}) {
        GuardedTcpServer::Limits limits;
        limits.maxConnections = 8;
        server.setConnectionLimits(limits);
        port = server.listen(QHostAddress::LocalHost, 0);
        TARVEX_FUZZ_CHECK(port != 0);
    }
    AssistantServer server;
    quint16 port = 0;
};

template <typename Done, typename Detail>
void runUntil(Done done, const char* what, Detail detail) {
    const QDeadlineTimer deadline(5000);
    while (!done()) {
        TARVEX_FUZZ_CHECK(!deadline.hasExpired(), QString::fromLatin1(what) + detail());
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::application();
    static Rig* rig = new Rig;
    const GuardedTcpServer* guard = rig->server.guard();

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, rig->port);
    runUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }, "connect",
             [] { return QString(); });
    socket.write(fuzz::bytes(data, size));
    runUntil([&] { return socket.bytesToWrite() == 0; }, "write", [] { return QString(); });
    // Lets the server read and answer what it can before the client goes.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QByteArray response = socket.readAll();
    socket.disconnectFromHost();
    runUntil(
        [&] {
            response += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState &&
                   guard->connectionCount() == 0 && rig->server.sessionCount() == 0;
        },
        "the server kept a closed connection",
        [&] {
            return QStringLiteral(": socket state %1, %2 connections, %3 sessions")
                .arg(int(socket.state()))
                .arg(guard->connectionCount())
                .arg(rig->server.sessionCount());
        });

    // Every answer is an HTTP/1.1 response, and nothing a client sent stays counted against the
    // budget for unauthenticated requests once its connection is gone.
    if (!response.isEmpty())
        TARVEX_FUZZ_CHECK(response.startsWith("HTTP/1.1 "),
                          QString::fromLatin1(response.left(200)));
    TARVEX_FUZZ_CHECK(guard->anonymousBytes() == 0,
                      QStringLiteral("%1 bytes still counted").arg(guard->anonymousBytes()));
    return 0;
}
