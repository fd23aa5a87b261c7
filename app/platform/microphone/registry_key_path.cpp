#include "app/platform/microphone/registry_key_path.h"

#include <array>
#include <utility>

namespace tarvex {

std::optional<RegistryKeyPath> parseRegistryKeyPath(std::wstring_view keyPath) {
    static constexpr std::array<std::pair<std::wstring_view, RegistryHive>, 4> kHives{{
        {L"HKEY_LOCAL_MACHINE", RegistryHive::localMachine},
        {L"HKEY_CURRENT_USER", RegistryHive::currentUser},
        {L"HKEY_CLASSES_ROOT", RegistryHive::classesRoot},
        {L"HKEY_USERS", RegistryHive::users},
    }};
    const auto separator = keyPath.find(L'\\');
    const std::wstring_view hiveName = keyPath.substr(0, separator);
    const std::wstring_view below =
        separator == std::wstring_view::npos ? std::wstring_view() : keyPath.substr(separator + 1);
    for (const auto& [name, hive] : kHives) {
        if (name == hiveName) return RegistryKeyPath{hive, std::wstring(below)};
    }
    return std::nullopt;
}

}  // namespace tarvex
