#pragma once
#include "host/host_log.h"  // refused: app never includes host
