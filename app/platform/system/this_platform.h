#pragma once

namespace tarvex {

// The desktop systems the program is built for. Decisions that differ by system take one of these
// as a value, so every branch compiles, and runs in tests, on any build machine.
enum class Platform { windows, linuxDesktop, other };

inline constexpr Platform kThisPlatform =
#if defined(_WIN32)
    Platform::windows;
#elif defined(__linux__)
    Platform::linuxDesktop;
#else
    Platform::other;
#endif

}  // namespace tarvex
