#pragma once

#include "app/ui/windows/subwindow_body.h"

#include <functional>

namespace tarvex::ui {

using SubwindowBodyFactory = std::function<SubwindowBody*(const SubwindowBodyContext& context)>;

// The screen for a kind: each subwindow kind has its own body; `main` gets an empty one.
SubwindowBody* bodyFor(const SubwindowBodyContext& context);

}  // namespace tarvex::ui
