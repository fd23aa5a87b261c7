// The sign-in redirect listener: whatever a local process or web page sends to its port, over a
// real loopback connection.
#include "app/server_link/loopback_redirect_listener.h"
#include "tests/fuzz/fuzz_support.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTcpSocket>

using namespace tarvex;

namespace {

constexpr char kState[] = "fuzz-state-0123";

struct Rig {
    Rig() {
        listener.setExpectedState(QString::fromLatin1(kState));
        listener.onToken = [this](const QString& token) {
            TARVEX_FUZZ_CHECK(token == token.trimmed(), token);
            ++tokens;
        };
        TARVEX_FUZZ_CHECK(listener.listen());
    }
    LoopbackRedirectListener listener;
    int tokens = 0;
};

// Runs the event loop until `done` or a few seconds have passed (a hang).
template <typename Done>
void runUntil(Done done, const char* what) {
    const QDeadlineTimer deadline(5000);
    while (!done()) {
        TARVEX_FUZZ_CHECK(!deadline.hasExpired(), QString::fromLatin1(what));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::application();
    static Rig* rig = new Rig;
    const QByteArray request = fuzz::bytes(data, size);
    rig->tokens = 0;

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, rig->listener.port());
    runUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }, "connect");
    socket.write(request);
    QByteArray response;
    // A complete head is answered and the connection closed; anything else waits for more.
    const bool complete = request.contains("\r\n\r\n") || request.size() > 16 * 1024;
    if (complete) {
        runUntil(
            [&] {
                response += socket.readAll();
                return socket.state() == QAbstractSocket::UnconnectedState;
            },
            "the listener never answered a complete request");
        response += socket.readAll();
    } else {
        runUntil([&] { return socket.bytesToWrite() == 0; }, "write");
        socket.disconnectFromHost();
    }
    // The listener lets go of every connection once the client is gone.
    runUntil(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return rig->listener.findChildren<QTcpSocket*>().isEmpty();
        },
        "the listener kept a connection");

    TARVEX_FUZZ_CHECK(rig->tokens <= 1);
    // A token is taken from a whole GET request only.
    if (rig->tokens == 1) TARVEX_FUZZ_CHECK(complete && request.startsWith("GET "));
    if (complete && request.size() <= 16 * 1024 && !response.isEmpty()) {
        // Only this flow's callback is accepted; everything else is refused with a page.
        const QByteArray expected = rig->tokens == 1 ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 400 ";
        TARVEX_FUZZ_CHECK(response.startsWith(expected), QString::fromLatin1(response.left(200)));
    }
    return 0;
}
