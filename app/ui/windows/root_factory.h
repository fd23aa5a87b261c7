#pragma once

#include "app/window_instance.h"

namespace tarvex {

// The root of the screen tree for a window's kind: the main window's or a subwindow's.
QWidget* createWindowRoot(WindowInstance& instance, const WindowArgs& args);

}  // namespace tarvex
