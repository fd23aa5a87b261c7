#pragma once

// #include "app/ui/widgets/y.h" is a comment, not an include
#include <app/ui/widgets/y.h>
