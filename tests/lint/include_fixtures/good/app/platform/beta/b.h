#pragma once
#include "app/support/s.h"
#include "common/c.h"
