#pragma once

#include <cstdint>

namespace tarvex::host {

// A native top-level window handle (HWND on Windows, an X11 window id on X11).
using NativeWindow = std::uintptr_t;

}  // namespace tarvex::host
