#pragma once

namespace tarvex {

// SIGTERM, SIGINT and SIGHUP end the event loop normally (exit code 0), so a
// session manager or a terminal can stop the program cleanly. No-op on Windows.
void quitOnTerminationSignals();

}  // namespace tarvex
