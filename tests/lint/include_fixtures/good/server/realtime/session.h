#pragma once
#include "common/c.h"
#include "server/support/throttle.h"
