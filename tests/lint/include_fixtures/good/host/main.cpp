#include "app/ui/windows/w.h"  // the composition root may see screens
#include "host/channels/channel.h"
#include "host/handover.h"
