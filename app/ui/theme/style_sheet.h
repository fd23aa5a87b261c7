#pragma once

#include <QString>

namespace tarvex::theme {

// The look of every control on the glass panels, applied once to each window's root; widgets
// only name their role (object name), never their colours.
QString styleSheet();

}  // namespace tarvex::theme
