#include "server/http/http_log.h"

namespace tarvex::server {

Q_LOGGING_CATEGORY(lcHttp, "tarvex.server.http")

}  // namespace tarvex::server
