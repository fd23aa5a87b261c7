#include "app/platform/url_opener/system_settings_address.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace tarvex;

namespace {

struct AddressCase {
    const char* name;
    Platform platform;
    const char* section;
    std::optional<std::string> address;
};

}  // namespace

class SystemSettingsAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(SystemSettingsAddress, MapsEachPermissionToItsPage) {
    EXPECT_EQ(systemSettingsAddress(GetParam().section, GetParam().platform), GetParam().address);
}

INSTANTIATE_TEST_SUITE_P(
    Sections, SystemSettingsAddress,
    ::testing::Values(
        AddressCase{"WindowsMicrophone", Platform::windows, "microphone",
                    "ms-settings:privacy-microphone"},
        AddressCase{"WindowsScreen", Platform::windows, "screen",
                    "ms-settings:privacy-broadfilesystemaccess"},
        AddressCase{"WindowsAccessibility", Platform::windows, "accessibility",
                    "ms-settings:easeofaccess"},
        AddressCase{"WindowsUnknownSection", Platform::windows, "camera", std::nullopt},
        AddressCase{"WindowsEmptySection", Platform::windows, "", std::nullopt},
        AddressCase{"WindowsSectionIsExact", Platform::windows, "Microphone", std::nullopt},
        AddressCase{"WindowsNoPrefixMatch", Platform::windows, "micro", std::nullopt},
        AddressCase{"LinuxMicrophone", Platform::linuxDesktop, "microphone", std::nullopt},
        AddressCase{"LinuxScreen", Platform::linuxDesktop, "screen", std::nullopt},
        AddressCase{"OtherAccessibility", Platform::other, "accessibility", std::nullopt}),
    [](const auto& p) { return std::string(p.param.name); });

// The settings window shows its permission buttons only where they lead somewhere.
TEST(SystemPrivacyPages, ExistExactlyWhereTheAddressesDo) {
    for (Platform platform : {Platform::windows, Platform::linuxDesktop, Platform::other}) {
        const bool anyAddress = systemSettingsAddress("microphone", platform) ||
                                systemSettingsAddress("screen", platform) ||
                                systemSettingsAddress("accessibility", platform);
        EXPECT_EQ(hasSystemPrivacyPages(platform), anyAddress) << int(platform);
    }
    EXPECT_TRUE(hasSystemPrivacyPages(Platform::windows));
}
