#pragma once

#include "app/platform/multi_window/multi_window_facility.h"
#include "app/platform/window_manager/window_manager.h"
#include "app/windowing/window_args.h"

#include <QColor>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

namespace tarvex {

class AuthTokenStore;
class CaptureProtectionService;
class ScreenInfo;
class WindowEffects;

// Backdrop tint of every window: white at alpha 136.
inline constexpr QRgb kBackdropTint = 0x88FFFFFF;
// Distance of the main window from the work area's top and right edges.
inline constexpr int kTopRightMargin = 12;

// What one window instance's start-up works with.
struct StartupContext {
    // Persisted stores, initialised one after the other in this order.
    std::vector<std::function<QCoro::Task<>()>> storeInits;
    AuthTokenStore* authTokenStore = nullptr;
    // The multi-window facility's description of this window, if it has one.
    std::function<std::optional<WindowDescription>()> describeCurrentWindow;
    WindowManager* windowManager = nullptr;
    WindowEffects* windowEffects = nullptr;
    ScreenInfo* screen = nullptr;
    CaptureProtectionService* captureProtection = nullptr;
    // Starts the root of the screen tree for the instance's arguments.
    std::function<void(const WindowArgs&)> startRoot;
};

// The window options of each kind.
WindowOptions windowOptionsFor(WindowKind kind);

// Moves the window to the primary display's work area's top-right corner; any
// failure leaves it where it was.
void positionTopRight(WindowManager& windowManager, const ScreenInfo& screen);

// The start-up of one window instance: stores, deep-link token, window kind,
// window options (applied asynchronously, the window is shown when they are),
// then the root. Returns the instance's arguments once the root has started.
QCoro::Task<WindowArgs> appMain(QStringList arguments, StartupContext context);

}  // namespace tarvex
