#pragma once

#include "app/platform/region_capture/region_capture.h"

#include <chrono>
#include <memory>

namespace tarvex {

// Region capture with our own selection window: the screen under the pointer is grabbed first,
// then shown still in a frameless top-most window where the user drags the region. The PNG holds
// the screen's device pixels, whatever the scaling.
class QtRegionCapture final : public RegionCapture {
public:
    // Time for a window hidden just before the capture to leave the screen.
    static constexpr std::chrono::milliseconds kSettleDelay{150};

    // Refuses (throws) while an earlier capture is still open: one selection window at a time.
    QCoro::Task<std::optional<QString>> captureRegion(QString path) override;

private:
    // Shared with the running capture, which may end after this object.
    std::shared_ptr<bool> busy_ = std::make_shared<bool>(false);
};

}  // namespace tarvex
