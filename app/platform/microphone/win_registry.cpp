#include "app/platform/microphone/win_registry.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <array>
#include <utility>

namespace tarvex {

namespace {

// The hives a path may start with, by the names the registry editor shows.
std::optional<HKEY> hive(std::wstring_view name) {
    static const std::array<std::pair<std::wstring_view, HKEY>, 4> kHives{{
        {L"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
        {L"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
        {L"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
        {L"HKEY_USERS", HKEY_USERS},
    }};
    for (const auto& [hiveName, key] : kHives) {
        if (hiveName == name) return key;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::wstring> readRegistryString(std::wstring_view keyPath,
                                               std::wstring_view valueName) {
    const auto separator = keyPath.find(L'\\');
    const auto root = hive(keyPath.substr(0, separator));
    if (!root) return std::nullopt;
    const std::wstring subKey(separator == std::wstring_view::npos ? std::wstring_view()
                                                                   : keyPath.substr(separator + 1));
    const std::wstring name(valueName);
    constexpr DWORD kFlags = RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY;
    DWORD bytes = 0;
    if (RegGetValueW(*root, subKey.c_str(), name.c_str(), kFlags, nullptr, nullptr, &bytes) !=
        ERROR_SUCCESS)
        return std::nullopt;
    std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = DWORD(value.size() * sizeof(wchar_t));
    if (RegGetValueW(*root, subKey.c_str(), name.c_str(), kFlags, nullptr, value.data(), &bytes) !=
        ERROR_SUCCESS)
        return std::nullopt;
    // The size counts the terminating null.
    value.resize(bytes / sizeof(wchar_t));
    while (!value.empty() && value.back() == L'\0') value.pop_back();
    return value;
}

}  // namespace tarvex
