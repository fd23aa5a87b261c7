#include "overlay_window_sizer.h"

#include <algorithm>
#include <cmath>

namespace tarvex::ui {

std::optional<QSize> OverlayWindowSizer::resizeFor(double contentHeight) {
    if (!(contentHeight > 0.0)) return std::nullopt;
    const double target = std::clamp(contentHeight + kPadding, kMinHeight, kMaxHeight);
    if (std::abs(target - lastApplied_) < kHysteresis) return std::nullopt;
    lastApplied_ = target;
    return QSize(kWidth, int(std::lround(target)));
}

}  // namespace tarvex::ui
