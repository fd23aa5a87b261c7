#pragma once

#include "app/platform/system/this_platform.h"

#include <optional>
#include <string>
#include <string_view>

namespace tarvex {

// The address of the system settings page for a permission the program needs ("microphone",
// "screen", "accessibility"); nothing for other sections and on systems without such pages.
std::optional<std::string> systemSettingsAddress(std::string_view section, Platform platform);

// Whether the system has the privacy pages the settings window links to (only Windows does;
// elsewhere those buttons would do nothing).
bool hasSystemPrivacyPages(Platform platform);

}  // namespace tarvex
