#pragma once

#include <QString>

#include <functional>

namespace tarvex {

// Reads a registry string value: (key path starting with the hive name, value name) to the
// value, or an empty string when it is absent.
using RegistryStringReader = std::function<QString(const QString& keyPath, const QString& name)>;

// Windows' privacy settings for the microphone. Access is refused when any of the switches
// says "Deny": the device-wide one, the user's "let apps access your microphone", or the
// user's "let desktop apps access your microphone". Absent values mean allowed.
bool windowsMicrophoneConsentGranted(const RegistryStringReader& read);

// The consent of this machine: the real registry on Windows, always granted elsewhere
// (desktop Linux has no per-application microphone permission).
bool systemMicrophoneConsentGranted();

}  // namespace tarvex
