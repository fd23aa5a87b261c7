#include "server/realtime/realtime_log.h"

namespace tarvex::server {

Q_LOGGING_CATEGORY(lcRealtime, "tarvex.server.realtime")

}  // namespace tarvex::server
