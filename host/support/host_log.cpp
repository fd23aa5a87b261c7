#include "host_log.h"

Q_LOGGING_CATEGORY(lcHost, "tarvex.host")
