#include "server/http/api.h"
#include "server/support/throttle.h"
