#include "app/platform/microphone/windows_microphone_consent.h"

#include <gtest/gtest.h>

#include <QMap>

using namespace tarvex;

namespace {

const QString kStore = QStringLiteral(
    "\\Software\\Microsoft\\Windows\\CurrentVersion\\CapabilityAccessManager\\ConsentStore\\");
const QString kMachine = QStringLiteral("HKEY_LOCAL_MACHINE") + kStore + "microphone";
const QString kUser = QStringLiteral("HKEY_CURRENT_USER") + kStore + "microphone";
const QString kDesktopApps = kUser + "\\NonPackaged";

struct ConsentCase {
    const char* name;
    QMap<QString, QString> values;  // key path -> "Value"
    bool granted;
};

}  // namespace

class WindowsMicrophoneConsent : public ::testing::TestWithParam<ConsentCase> {};

TEST_P(WindowsMicrophoneConsent, FollowsThePrivacySwitches) {
    const auto& values = GetParam().values;
    const bool granted =
        windowsMicrophoneConsentGranted([&](const QString& key, const QString& name) {
            return name == "Value" ? values.value(key) : QString();
        });
    EXPECT_EQ(granted, GetParam().granted);
}

INSTANTIATE_TEST_SUITE_P(
    Switches, WindowsMicrophoneConsent,
    ::testing::Values(
        ConsentCase{"NothingSet", {}, true},
        ConsentCase{
            "AllAllowed", {{kMachine, "Allow"}, {kUser, "Allow"}, {kDesktopApps, "Allow"}}, true},
        ConsentCase{"DeviceWideOff", {{kMachine, "Deny"}, {kUser, "Allow"}}, false},
        ConsentCase{"UserOff", {{kUser, "Deny"}}, false},
        ConsentCase{"DesktopAppsOff", {{kUser, "Allow"}, {kDesktopApps, "Deny"}}, false},
        ConsentCase{"SpelledLoosely", {{kUser, " deny "}}, false},
        ConsentCase{"OtherDevicesDoNotCount",
                    {{QStringLiteral("HKEY_CURRENT_USER") + kStore + "webcam", "Deny"}},
                    true}),
    [](const auto& p) { return std::string(p.param.name); });
