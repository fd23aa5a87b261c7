#pragma once
#include "app/ui/widgets/y.h"
#include "app/window_instance.h"  // screens may see the composition root
