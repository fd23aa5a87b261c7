#pragma once
#include "server/realtime/session.h"
#include "server/support/throttle.h"
