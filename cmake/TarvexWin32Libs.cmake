# The Windows system libraries the desktop program's Windows sources use: windows, COM, DWM
# backdrop and title bar, registry, shell, and the multimedia class scheduler of the loopback
# capture thread. Shared by the real build and scripts/check-windows.
set(TARVEX_WIN32_LIBS user32 ole32 dwmapi advapi32 shell32 avrt)
