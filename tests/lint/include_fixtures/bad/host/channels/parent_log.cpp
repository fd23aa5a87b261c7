#include "host/host_log.h"  // refused: a subfolder includes its parent
