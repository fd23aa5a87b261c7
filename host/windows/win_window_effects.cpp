#include "host/windows/win_window_effects.h"

#include "host/windows/windows_api.h"

#include <dwmapi.h>

// Link: user32, advapi32 (RegGetValueW) and dwmapi (DwmSetWindowAttribute).

namespace tarvex::host {

namespace {

// Undocumented user32 API; layouts as used by Explorer since Windows 10 1803.
enum : DWORD { kWcaAccentPolicy = 19 };
enum : int { kAccentEnableAcrylicBlurBehind = 4 };
constexpr DWORD kAccentFlagsDrawAllBorders = 2;

struct AccentPolicy {
    int accentState;
    DWORD accentFlags;
    DWORD gradientColor;
    DWORD animationId;
};

struct WindowCompositionAttribData {
    DWORD attrib;
    PVOID data;
    SIZE_T dataSize;
};

using SetWindowCompositionAttributeFn = BOOL(WINAPI*)(HWND, WindowCompositionAttribData*);

// Not yet in every SDK's dwmapi.h.
constexpr DWORD kDwmUseImmersiveDarkMode = 20;
constexpr DWORD kDwmWindowCornerPreference = 33;
constexpr DWORD kDwmCornerRound = 2;

}  // namespace

bool enableAcrylicBackdrop(NativeWindow window, std::uint32_t argbTint) {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (user32 == nullptr) {
        return false;
    }
    const FARPROC proc = GetProcAddress(user32, "SetWindowCompositionAttribute");
    if (proc == nullptr) {
        return false;
    }
    // Through the generic function-pointer type so the compiler accepts the signature change.
    const auto setWindowCompositionAttribute =
        reinterpret_cast<SetWindowCompositionAttributeFn>(reinterpret_cast<void (*)()>(proc));

    AccentPolicy policy{kAccentEnableAcrylicBlurBehind, kAccentFlagsDrawAllBorders,
                        argbToAbgr(argbTint), 0};
    WindowCompositionAttribData data{kWcaAccentPolicy, &policy, sizeof(policy)};
    return setWindowCompositionAttribute(reinterpret_cast<HWND>(window), &data) != FALSE;
}

void applyTitleBarTheme(NativeWindow window) {
    HWND hwnd = reinterpret_cast<HWND>(window);

    DWORD appsUseLightTheme = 0;
    DWORD size = sizeof(appsUseLightTheme);
    if (RegGetValueW(HKEY_CURRENT_USER,
                     L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &appsUseLightTheme,
                     &size) == ERROR_SUCCESS) {
        const BOOL dark = appsUseLightTheme == 0 ? TRUE : FALSE;
        DwmSetWindowAttribute(hwnd, kDwmUseImmersiveDarkMode, &dark, sizeof(dark));
    }

    // Ignored before Windows 11, where corners are always square.
    const DWORD corners = kDwmCornerRound;
    DwmSetWindowAttribute(hwnd, kDwmWindowCornerPreference, &corners, sizeof(corners));
}

NativeWindow themeChangeTarget(const void* msg) {
    const MSG* m = static_cast<const MSG*>(msg);
    if (!m || !m->hwnd) return 0;
    if (m->message == WM_DWMCOLORIZATIONCOLORCHANGED) return NativeWindow(m->hwnd);
    if (m->message == WM_SETTINGCHANGE && m->lParam) {
        const auto* area = reinterpret_cast<const wchar_t*>(m->lParam);
        if (lstrcmpW(area, L"ImmersiveColorSet") == 0) return NativeWindow(m->hwnd);
    }
    return 0;
}

}  // namespace tarvex::host
