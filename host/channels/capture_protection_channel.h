#pragma once

#include "host/backends/capture_protection_backend.h"

#include <memory>

class QWidget;

namespace tarvex {
class Messenger;
}

namespace tarvex::host {

// Installs the "tarvex/capture_protection" handler on the instance's messenger,
// bound to that instance's window. Does nothing without a messenger or window.
void registerCaptureProtectionChannel(Messenger* messenger, QWidget* boundWindow,
                                      std::shared_ptr<CaptureProtectionBackend> backend);

}  // namespace tarvex::host
