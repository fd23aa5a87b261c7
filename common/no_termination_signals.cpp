#include "common/unix_signal_quit.h"

namespace tarvex {

// Windows has no termination signals for a windowed program; it is closed through its windows.
void quitOnTerminationSignals() {}

}  // namespace tarvex
