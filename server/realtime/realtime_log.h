#pragma once

#include <QLoggingCategory>

namespace tarvex::server {

// tarvex.server.realtime: realtime WebSocket sessions.
Q_DECLARE_LOGGING_CATEGORY(lcRealtime)

}  // namespace tarvex::server
