#pragma once

// Plain C++ only: the Windows set is built by code that is compile-checked without Qt.

#include "app/platform/hotkeys/hotkey_grabber.h"
#include "host/backends/capture_protection_backend.h"
#include "host/backends/native_window.h"
#include "host/backends/text_insertion_backend.h"
#include "host/loopback/loopback_device.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace tarvex::host {

// The system's own services for the host, in plain types; the host adapts them to its windows.
// Empty members mean the system offers none.
struct NativeBackendSet {
    std::shared_ptr<CaptureProtectionBackend> captureProtection;
    std::shared_ptr<TextInsertionBackend> textInsertion;
    // Blur-behind for a native window with an ARGB tint; false when the system refused.
    std::function<bool(std::uintptr_t window, std::uint32_t argbTint)> nativeAcrylic;
    // Platform touches for each native window once it is first shown.
    std::function<void(NativeWindow)> decorateWindow;
    // Which window a native message (named by the event type Qt reports) asks to decorate again.
    std::function<std::optional<NativeWindow>(std::string_view eventType, void* message)>
        redecorationTarget;
    // A fresh system-audio loopback device for each capture run.
    std::function<std::unique_ptr<LoopbackDevice>()> loopbackDevice;
    // The system's global hotkey grabber for each window; the application's own choice when empty.
    std::function<std::unique_ptr<HotkeyGrabber>()> hotkeyGrabber;
};

// The set of the system the program is built for (one definition per system).
NativeBackendSet nativeBackendSet();

}  // namespace tarvex::host
