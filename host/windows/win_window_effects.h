#pragma once

#include "host/backends/native_window.h"

#include <cstdint>

namespace tarvex::host {

// The compositor's accent colour is ABGR; the application speaks ARGB.
constexpr std::uint32_t argbToAbgr(std::uint32_t argb) {
    const std::uint32_t alpha = argb & 0xFF000000u;
    const std::uint32_t red = (argb >> 16) & 0xFFu;
    const std::uint32_t green = argb & 0x0000FF00u;
    const std::uint32_t blue = argb & 0xFFu;
    return alpha | (blue << 16) | green | red;
}

// Acrylic blur behind the window, tinted with `argbTint`. False when this Windows build lacks
// the (undocumented) composition call or refuses it.
bool enableAcrylicBackdrop(NativeWindow window, std::uint32_t argbTint);

// Matches the title bar to the user's light/dark app theme and asks for rounded corners.
// Needs dwmapi at link time.
void applyTitleBarTheme(NativeWindow window);

// The window whose title-bar theme a native message undoes: a colorisation change, or a setting
// change of the "ImmersiveColorSet" (the light/dark switch). Zero for any other message.
NativeWindow themeChangeTarget(const void* msg);

}  // namespace tarvex::host
