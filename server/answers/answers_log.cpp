#include "server/answers/answers_log.h"

namespace tarvex::server {

Q_LOGGING_CATEGORY(lcAnswers, "tarvex.server.answers")

}  // namespace tarvex::server
