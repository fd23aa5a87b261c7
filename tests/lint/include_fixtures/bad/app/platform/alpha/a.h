#pragma once
#include "app/platform/beta/b.h"  // refused: a loop, though peers may include each other
