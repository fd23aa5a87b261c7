#include "server/http/tcp_keep_alive.h"

#include <QAbstractSocket>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace tarvex::server {

namespace {

// Idle time before the first probe, time between probes, probes left unanswered before the
// kernel gives up: a dead peer is found out within about a minute and a half.
constexpr int kIdleSeconds = 60;
constexpr int kIntervalSeconds = 10;
constexpr int kProbes = 3;

}  // namespace

bool enableTcpKeepAlive(QAbstractSocket& socket) {
    const auto fd = int(socket.socketDescriptor());
    if (fd < 0) return false;
    const int on = 1;
    bool ok = ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) == 0;
#ifdef TCP_KEEPIDLE
    ok = ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &kIdleSeconds, sizeof kIdleSeconds) == 0 && ok;
    ok = ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &kIntervalSeconds, sizeof kIntervalSeconds) ==
             0 &&
         ok;
    ok = ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &kProbes, sizeof kProbes) == 0 && ok;
#endif
    return ok;
}

}  // namespace tarvex::server
