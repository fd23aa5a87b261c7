#pragma once

#include <chrono>

namespace tarvex::server {

// How a realtime connection that went quiet without closing (a laptop that slept, a network
// that changed) is found out and let go, so that it does not hold one of its account's few
// connections until the server restarts. The server pings every `pingInterval`; a connection
// that has sent nothing, neither a pong nor a frame, for `missedPings` pings in a row is
// closed: between missedPings and missedPings + 1 intervals after it last spoke.
struct SessionKeepAlive {
    std::chrono::milliseconds pingInterval{20000};
    int missedPings = 2;
};

}  // namespace tarvex::server
