#include "overlay_window_sizer.h"

#include <algorithm>
#include <cmath>

namespace tarvex::ui {

namespace {

// Whether a logical height survives the trip to device pixels and back whole.
bool keptAtScale(int height, double height0, double ratio, long step) {
    const long device = std::lround(height * ratio);
    return device % step == 0 && double(device) / ratio + 1e-9 >= height0;
}

}  // namespace

int OverlayWindowSizer::heightKeptAtScale(double height, double devicePixelRatio) {
    const double ratio = devicePixelRatio > 0.0 ? devicePixelRatio : 1.0;
    const long step = std::max(1L, std::lround(ratio));
    const int first = int(std::ceil(height - 1e-9));
    // Heights that fit come at least once every `step` device pixels.
    const int span = int(step) * 2 + 2;
    for (int h = first; h <= first + span && h <= int(kMaxHeight); ++h)
        if (keptAtScale(h, height, ratio, step)) return h;
    // At the top the content scrolls anyway: stay within the largest height.
    for (int h = std::min(first, int(kMaxHeight)); h > first - span; --h)
        if (keptAtScale(h, double(h), ratio, step)) return h;
    return first;
}

std::optional<QSize> OverlayWindowSizer::resizeFor(double contentHeight, double devicePixelRatio) {
    if (!(contentHeight > 0.0)) return std::nullopt;
    const double target = std::clamp(contentHeight + kPadding, kMinHeight, kMaxHeight);
    if (std::abs(target - lastApplied_) < kHysteresis) return std::nullopt;
    lastApplied_ = target;
    return QSize(kWidth, heightKeptAtScale(target, devicePixelRatio));
}

}  // namespace tarvex::ui
