#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvex {

// The registry's top-level keys a path may start with, by the names the registry editor shows.
enum class RegistryHive { localMachine, currentUser, classesRoot, users };

struct RegistryKeyPath {
    RegistryHive hive;
    std::wstring subKey;  // below the hive, without a leading separator; empty for the hive itself

    friend bool operator==(const RegistryKeyPath&, const RegistryKeyPath&) = default;
};

// Splits "HKEY_CURRENT_USER\Software\..." into its hive and the key below it; nothing when the
// path does not start with a known hive name (matched exactly, as the registry editor spells it).
std::optional<RegistryKeyPath> parseRegistryKeyPath(std::wstring_view keyPath);

}  // namespace tarvex
