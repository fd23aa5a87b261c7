#include "app/preferences/hotkey_settings_store.h"
#include "app/platform/preferences/preferences_store.h"
#include "app/platform/secrets/in_memory_secret_store.h"
#include "app/preferences/tts_settings_store.h"
#include "tests/support/await.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <ostream>

namespace tarvex {
inline void PrintTo(const HotkeyBinding& b, std::ostream* os) {
    *os << b.toJson().dump();
}
}  // namespace tarvex

using namespace tarvex;
using tarvex::test::await;
using tarvex::test::runUntil;

namespace {

constexpr qint64 kE = 0x00070008;

struct HotkeyStoreFixture : ::testing::Test {
    QString path() const { return dir.filePath("tarvex.ini"); }
    QByteArray fileBytes() const {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    std::shared_ptr<PreferencesStore> prefs = std::make_shared<PreferencesStore>(path());
    HotkeySettingsStore store{prefs};
};

ValueMap entry(int64_t usage, bool ctrl, bool shift, const char* display) {
    return ValueMap{{"usbHidUsage", usage}, {"ctrl", ctrl},  {"shift", shift},
                    {"alt", false},         {"meta", false}, {"display", display}};
}

TEST_F(HotkeyStoreFixture, NothingStoredGivesTheFourDefaultsInActionOrder) {
    await(store.init());
    const ValueMap expected{
        {"toggleOverlay", entry(0x0007000B, true, true, "Ctrl+Shift+H")},
        {"smartCapture", entry(0x00070008, true, false, "Ctrl+E")},
        {"getAnswer", entry(0x00070005, true, false, "Ctrl+B")},
        {"dictationToggle", entry(0x00070007, true, false, "Ctrl+D")},
    };
    const ValueMap snapshot = store.snapshot();
    EXPECT_EQ(snapshot, expected) << Value(snapshot).debugString().toStdString();
    QStringList order;
    for (const auto& [name, value] : snapshot) order << name;
    EXPECT_EQ(order,
              QStringList({"toggleOverlay", "smartCapture", "getAnswer", "dictationToggle"}));
    EXPECT_TRUE(fileBytes().isEmpty()) << "reading stores nothing";
}

struct StoredCase {
    const char* text;
    std::optional<HotkeyBinding> expected;  // nullopt: the default
};

class HotkeyStoredText : public HotkeyStoreFixture,
                         public ::testing::WithParamInterface<StoredCase> {};

TEST_P(HotkeyStoredText, ReadsTheStoredBindingOrTheDefault) {
    await(store.init());
    ASSERT_TRUE(prefs->setString("tarvex.hotkey.getAnswer", GetParam().text));
    const HotkeyBinding expected =
        GetParam().expected.value_or(HotkeySettingsStore::defaultBinding(HotkeyAction::getAnswer));
    EXPECT_EQ(store.read(HotkeyAction::getAnswer), expected) << GetParam().text;
    // The other actions are untouched by it.
    EXPECT_EQ(store.read(HotkeyAction::smartCapture),
              HotkeySettingsStore::defaultBinding(HotkeyAction::smartCapture));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, HotkeyStoredText,
    ::testing::Values(StoredCase{R"({"usbHidUsage":"458760","ctrl":"true","shift":false})",
                                 HotkeyBinding{.usbHidUsage = kE, .ctrl = true}},
                      StoredCase{R"(  {"usbHidUsage":458760,"alt":true}  )",
                                 HotkeyBinding{.usbHidUsage = kE, .alt = true}},
                      StoredCase{R"({"usbHidUsage":458760,"ctrl":"TRUE","shift":true})",
                                 HotkeyBinding{.usbHidUsage = kE, .shift = true}},
                      StoredCase{R"({"usbHidUsage":458760,"ctrl":1,"shift":true})",
                                 HotkeyBinding{.usbHidUsage = kE, .shift = true}},
                      StoredCase{R"({"usbHidUsage":0,"ctrl":true})", std::nullopt},
                      StoredCase{R"({"usbHidUsage":-3,"ctrl":true})", std::nullopt},
                      StoredCase{R"({"usbHidUsage":"Ctrl+E","ctrl":true})", std::nullopt},
                      StoredCase{R"({"usbHidUsage":458760,"ctrl":true)", std::nullopt},
                      StoredCase{"Ctrl+E", std::nullopt}, StoredCase{"[458760]", std::nullopt},
                      StoredCase{"", std::nullopt}, StoredCase{"   ", std::nullopt}),
    [](const ::testing::TestParamInfo<StoredCase>& p) { return "case" + std::to_string(p.index); });

TEST_F(HotkeyStoreFixture, WriteStoresTheJsonFormAndReadsBackAcrossInstances) {
    await(store.init());
    const HotkeyBinding b{.usbHidUsage = 0x0007003D, .ctrl = true, .meta = true};
    await(store.write(HotkeyAction::dictationToggle, b));

    EXPECT_EQ(prefs->getString("tarvex.hotkey.dictationToggle"),
              R"({"usbHidUsage":458813,"ctrl":true,"shift":false,"alt":false,"meta":true})");
    HotkeySettingsStore other(std::make_shared<PreferencesStore>(path()));
    await(other.init());
    EXPECT_EQ(other.read(HotkeyAction::dictationToggle), b);
    EXPECT_EQ(other.snapshot().find("dictationToggle")->toMap().find("display")->toString(),
              "Ctrl+Win+F4");
}

TEST_F(HotkeyStoreFixture, ResetRemovesOnlyThatActionsValue) {
    await(store.init());
    const HotkeyBinding b{.usbHidUsage = kE, .alt = true};
    await(store.write(HotkeyAction::getAnswer, b));
    await(store.write(HotkeyAction::toggleOverlay, b));

    await(store.reset(HotkeyAction::getAnswer));
    EXPECT_FALSE(prefs->contains("tarvex.hotkey.getAnswer"));
    EXPECT_EQ(store.read(HotkeyAction::getAnswer),
              HotkeySettingsStore::defaultBinding(HotkeyAction::getAnswer));
    EXPECT_EQ(store.read(HotkeyAction::toggleOverlay), b);

    // Resetting what is not stored is fine too.
    EXPECT_NO_THROW(await(store.reset(HotkeyAction::getAnswer)));
}

TEST_F(HotkeyStoreFixture, BeforeInitReadsDefaultsAndChangesNothing) {
    ASSERT_TRUE(
        prefs->setString("tarvex.hotkey.getAnswer", R"({"usbHidUsage":458760,"ctrl":true})"));
    const QByteArray before = fileBytes();
    EXPECT_EQ(store.read(HotkeyAction::getAnswer),
              HotkeySettingsStore::defaultBinding(HotkeyAction::getAnswer));
    await(store.write(HotkeyAction::smartCapture, HotkeyBinding{.usbHidUsage = kE, .alt = true}));
    await(store.reset(HotkeyAction::getAnswer));
    EXPECT_EQ(fileBytes(), before);
}

}  // namespace
