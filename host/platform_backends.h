#pragma once

#include "host/backends/native_backend_set.h"
#include "host/host_runtime.h"

namespace tarvex::host {

// The host's backends from the system's plain ones: native messages are matched by their Qt event
// type, and a hotkey grabber becomes the global hotkeys of each window.
HostBackends hostBackends(NativeBackendSet native);

}  // namespace tarvex::host
