#include "app/support/z.h"
#include "app/ui/widgets/y.h"  // refused: only the composition root sees screens
