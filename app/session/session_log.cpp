#include "app/session/session_log.h"

Q_LOGGING_CATEGORY(lcSession, "tarvex.session")
