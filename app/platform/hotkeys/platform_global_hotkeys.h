#pragma once

#include "app/platform/hotkeys/global_hotkeys.h"

#include <memory>

namespace tarvex {

// The global hotkeys of the platform the program runs on when the host brings none: key grabs on
// X11 (the Windows host brings its RegisterHotKey grabber). Elsewhere (Wayland, the offscreen
// platform) every registration is refused.
std::unique_ptr<GlobalHotkeys> makePlatformGlobalHotkeys();

}  // namespace tarvex
