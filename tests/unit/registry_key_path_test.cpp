#include "app/platform/microphone/registry_key_path.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace tarvex;

namespace {

struct PathCase {
    const char* name;
    const wchar_t* path;
    std::optional<RegistryKeyPath> parsed;
};

}  // namespace

class RegistryKeyPathParse : public ::testing::TestWithParam<PathCase> {};

TEST_P(RegistryKeyPathParse, SplitsTheHiveFromTheKeyBelowIt) {
    EXPECT_EQ(parseRegistryKeyPath(GetParam().path), GetParam().parsed);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, RegistryKeyPathParse,
    ::testing::Values(
        PathCase{"MachineConsentStore",
                 L"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\"
                 L"CapabilityAccessManager\\ConsentStore\\microphone",
                 RegistryKeyPath{RegistryHive::localMachine,
                                 L"Software\\Microsoft\\Windows\\CurrentVersion\\"
                                 L"CapabilityAccessManager\\ConsentStore\\microphone"}},
        PathCase{"UserKey", L"HKEY_CURRENT_USER\\Software\\X\\NonPackaged",
                 RegistryKeyPath{RegistryHive::currentUser, L"Software\\X\\NonPackaged"}},
        PathCase{"ClassesRoot", L"HKEY_CLASSES_ROOT\\.txt",
                 RegistryKeyPath{RegistryHive::classesRoot, L".txt"}},
        PathCase{"HiveAlone", L"HKEY_USERS", RegistryKeyPath{RegistryHive::users, L""}},
        PathCase{"HiveWithSeparatorOnly", L"HKEY_USERS\\",
                 RegistryKeyPath{RegistryHive::users, L""}},
        PathCase{"LongerHiveName", L"HKEY_CURRENT_USERS\\Software", std::nullopt},
        PathCase{"HiveSpelledInLowerCase", L"hkey_current_user\\Software", std::nullopt},
        PathCase{"Abbreviation", L"HKCU\\Software", std::nullopt},
        PathCase{"NoHive", L"\\Software\\Microsoft", std::nullopt},
        PathCase{"Empty", L"", std::nullopt}),
    [](const auto& p) { return std::string(p.param.name); });
