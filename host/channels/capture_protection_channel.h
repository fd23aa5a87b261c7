#pragma once

#include "host/backends/capture_protection_backend.h"

#include <memory>

class QWidget;

namespace tarvex {
class Messenger;
}

namespace tarvex::host {

class CaptureExclusionKeeper;

// Installs the "tarvex/capture_protection" handler on the instance's messenger,
// bound to that instance's window. Does nothing without a messenger or window. With a keeper, the
// affinity the window asks for is kept in force for the window's life.
void registerCaptureProtectionChannel(Messenger* messenger, QWidget* boundWindow,
                                      std::shared_ptr<CaptureProtectionBackend> backend,
                                      std::shared_ptr<CaptureExclusionKeeper> keeper = nullptr);

}  // namespace tarvex::host
