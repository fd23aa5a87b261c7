#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvex {

// A string value from the 64-bit view of the Windows registry: the key path starts with the hive
// name ("HKEY_CURRENT_USER\Software\..."); nothing when the key or the value is absent, or the
// value is not a string. Defined in the Windows build only.
std::optional<std::wstring> readRegistryString(std::wstring_view keyPath,
                                               std::wstring_view valueName);

}  // namespace tarvex
