#pragma once
#include "common/version.h"
#include "app/support/z.h"  // refused: common never includes app
