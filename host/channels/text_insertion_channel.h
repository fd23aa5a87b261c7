#pragma once

#include "host/backends/text_insertion_backend.h"

#include <memory>

class QWidget;

namespace tarvex {
class Messenger;
}

namespace tarvex::host {

// Starts foreground tracking (once per backend) and installs the
// "tarvex/text_insertion" handler bound to the instance's window.
void registerTextInsertionChannel(Messenger* messenger, QWidget* boundWindow,
                                  std::shared_ptr<TextInsertionBackend> backend);

}  // namespace tarvex::host
