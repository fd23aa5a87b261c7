#include "../host_runtime.h"  // refused: the parent, named relatively
