#pragma once

#include <QColor>

namespace tarvex {

enum class WindowEffect { disabled, acrylic };

// The window's backdrop: a blurred, tinted background where the platform has
// one, a translucent tinted fill elsewhere.
class WindowEffects {
public:
    virtual ~WindowEffects() = default;
    virtual void ensureInitialized() = 0;
    // Whether a native effect is in force (false means the tinted fill).
    virtual bool setEffect(WindowEffect effect, QColor tint, bool dark) = 0;
};

}  // namespace tarvex
