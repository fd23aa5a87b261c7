#pragma once

#include "app/platform/screen/screen_info.h"

namespace tarvex {

class QtScreenInfo final : public ScreenInfo {
public:
    std::optional<DisplayInfo> primaryDisplay() const override;
};

}  // namespace tarvex
