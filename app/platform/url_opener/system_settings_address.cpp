#include "app/platform/url_opener/system_settings_address.h"

#include <array>
#include <utility>

namespace tarvex {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kWindowsPages{{
    {"microphone", "ms-settings:privacy-microphone"},
    {"screen", "ms-settings:privacy-broadfilesystemaccess"},
    {"accessibility", "ms-settings:easeofaccess"},
}};

}  // namespace

std::optional<std::string> systemSettingsAddress(std::string_view section, Platform platform) {
    if (platform != Platform::windows) return std::nullopt;
    for (const auto& [name, address] : kWindowsPages) {
        if (name == section) return std::string(address);
    }
    return std::nullopt;
}

bool hasSystemPrivacyPages(Platform platform) {
    return platform == Platform::windows;
}

}  // namespace tarvex
