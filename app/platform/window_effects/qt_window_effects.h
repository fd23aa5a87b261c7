#pragma once

#include "app/platform/window_effects/window_effects.h"
#include "app/platform/window_manager/instance_window.h"

#include <QPointer>

#include <cstdint>
#include <functional>

namespace tarvex {

// Native blur-behind where the host offers one (`nativeAcrylic`, given the
// window handle and the ARGB tint), else the instance window's tinted fill.
class QtWindowEffects final : public WindowEffects {
public:
    using NativeAcrylic = std::function<bool(std::uintptr_t window, std::uint32_t argbTint)>;

    QtWindowEffects(InstanceWindow* window, NativeAcrylic nativeAcrylic)
        : window_(window), nativeAcrylic_(std::move(nativeAcrylic)) {}

    void ensureInitialized() override {}
    bool setEffect(WindowEffect effect, QColor tint, bool dark) override;

private:
    QPointer<InstanceWindow> window_;
    NativeAcrylic nativeAcrylic_;
};

}  // namespace tarvex
