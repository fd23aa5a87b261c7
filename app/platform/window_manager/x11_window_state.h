#pragma once

class QWidget;

namespace tarvex::x11 {

// Adds or removes _NET_WM_STATE_SKIP_TASKBAR: as a property before the window
// is mapped, as a request to the window manager afterwards. Does nothing
// outside X11.
void setSkipTaskbar(QWidget& window, bool skip);

// Whether see-through windows really show what is behind them: true unless this is X11 and no
// compositing manager owns the screen's _NET_WM_CM_S<n> selection (then Qt fills the
// transparent parts black).
bool translucencyAvailable();

}  // namespace tarvex::x11
