#pragma once

#include "app/ui/widgets/y.h"  // refused: support is below the screens
