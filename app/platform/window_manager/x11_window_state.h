#pragma once

class QWidget;

namespace tarvex::x11 {

// Adds or removes _NET_WM_STATE_SKIP_TASKBAR: as a property before the window
// is mapped, as a request to the window manager afterwards. Does nothing
// outside X11.
void setSkipTaskbar(QWidget& window, bool skip);

}  // namespace tarvex::x11
