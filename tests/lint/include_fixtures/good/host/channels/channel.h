#pragma once
#include "../loopback/device.h"
#include "app/platform/alpha/a.h"
#include "host/support/host_log.h"
