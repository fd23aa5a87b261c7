#pragma once

class QAbstractSocket;

namespace tarvex::server {

// Turns on TCP keepalive for a long-lived connection, with probes after a minute of silence, so
// that a peer that vanished without a word is found out by the kernel even while the server
// has nothing to send. False when the socket refused an option (the connection works all the
// same).
bool enableTcpKeepAlive(QAbstractSocket& socket);

}  // namespace tarvex::server
