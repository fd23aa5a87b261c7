#include "app/platform/microphone/win_registry.h"

#include "app/platform/microphone/registry_key_path.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <utility>

namespace tarvex {

namespace {

HKEY hiveKey(RegistryHive hive) {
    switch (hive) {
        case RegistryHive::localMachine:
            return HKEY_LOCAL_MACHINE;
        case RegistryHive::currentUser:
            return HKEY_CURRENT_USER;
        case RegistryHive::classesRoot:
            return HKEY_CLASSES_ROOT;
        case RegistryHive::users:
            return HKEY_USERS;
    }
    return HKEY_CURRENT_USER;
}

}  // namespace

std::optional<std::wstring> readRegistryString(std::wstring_view keyPath,
                                               std::wstring_view valueName) {
    const auto path = parseRegistryKeyPath(keyPath);
    if (!path) return std::nullopt;
    HKEY key = nullptr;
    // The 64-bit view, whichever view this process would get by default.
    if (RegOpenKeyExW(hiveKey(path->hive), path->subKey.c_str(), 0,
                      KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return std::nullopt;
    const std::wstring name(valueName);
    std::optional<std::wstring> result;
    DWORD bytes = 0;
    if (RegGetValueW(key, nullptr, name.c_str(), RRF_RT_REG_SZ, nullptr, nullptr, &bytes) ==
        ERROR_SUCCESS) {
        std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
        bytes = DWORD(value.size() * sizeof(wchar_t));
        if (RegGetValueW(key, nullptr, name.c_str(), RRF_RT_REG_SZ, nullptr, value.data(),
                         &bytes) == ERROR_SUCCESS) {
            // The size counts the terminating null.
            value.resize(bytes / sizeof(wchar_t));
            while (!value.empty() && value.back() == L'\0') value.pop_back();
            result = std::move(value);
        }
    }
    RegCloseKey(key);
    return result;
}

}  // namespace tarvex
