#pragma once
#include "common/version.h"  // generated, not in the tree
