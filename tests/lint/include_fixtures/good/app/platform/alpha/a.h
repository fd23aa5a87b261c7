#pragma once
#include "app/platform/beta/b.h"  // platform folders may include each other
