#pragma once

#include <QSize>

#include <optional>

namespace tarvex::ui {

// The overlay's window follows its content: content height + 20, kept between 360 and 780, and
// changed only when the target moves by 1.5 pixels or more, so a rebuild that lays out the same
// content does not shake the window.
class OverlayWindowSizer {
public:
    static constexpr int kWidth = 380;
    static constexpr double kPadding = 20.0;
    static constexpr double kMinHeight = 360.0;
    static constexpr double kMaxHeight = 780.0;
    static constexpr double kHysteresis = 1.5;
    static constexpr QSize kMinimumSize{340, 360};

    // The window size to apply for a measured content height, or nothing to leave it alone.
    // `devicePixelRatio` is the scale of the window's screen.
    std::optional<QSize> resizeFor(double contentHeight, double devicePixelRatio = 1.0);
    double lastAppliedHeight() const { return lastApplied_; }

    // The smallest whole height of at least `height` that the window system keeps as it is at
    // this scale. A scaled window is sized in device pixels, in steps of the scale rounded (Qt
    // asks the window manager for that resize increment); a height between two steps is cut
    // down to the lower one, and the content no longer fits. Never above the largest height.
    static int heightKeptAtScale(double height, double devicePixelRatio);

private:
    double lastApplied_ = 0.0;
};

}  // namespace tarvex::ui
