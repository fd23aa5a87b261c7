#pragma once
#include "common/c.h"
