#include "qt_window_effects.h"

#include <stdexcept>

namespace tarvex {

bool QtWindowEffects::setEffect(WindowEffect effect, QColor tint, bool /*dark*/) {
    if (!window_) throw std::runtime_error("window is gone");
    if (effect == WindowEffect::disabled) {
        window_->setBackdropTint(Qt::transparent);
        return false;
    }
    if (nativeAcrylic_ &&
        nativeAcrylic_(static_cast<std::uintptr_t>(window_->winId()), tint.rgba())) {
        // The system draws the blurred, tinted backdrop itself.
        window_->setBackdropTint(Qt::transparent);
        return true;
    }
    window_->setBackdropTint(tint);
    return false;
}

}  // namespace tarvex
