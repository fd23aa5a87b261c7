#pragma once
#include "app/support/z.h"  // refused: a folder in no layer
