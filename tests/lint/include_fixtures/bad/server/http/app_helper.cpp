#include "app/support/z.h"  // refused: server never includes app
