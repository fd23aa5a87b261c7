#pragma once

#include <QPoint>
#include <QSize>

#include <optional>

namespace tarvex {

struct DisplayInfo {
    QSize size;
    // The work area; either may be unknown.
    std::optional<QSize> visibleSize;
    std::optional<QPoint> visiblePosition;
};

class ScreenInfo {
public:
    virtual ~ScreenInfo() = default;
    virtual std::optional<DisplayInfo> primaryDisplay() const = 0;
};

}  // namespace tarvex
