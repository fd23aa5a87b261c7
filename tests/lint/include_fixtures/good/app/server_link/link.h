#pragma once
#include "app/platform/alpha/a.h"
