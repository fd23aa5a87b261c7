#pragma once
#include "app/windowing/calls.h"
#include "app_config_defaults.h"  // generated, not in the tree
