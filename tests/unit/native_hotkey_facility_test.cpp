// Global hotkeys over a fake system grabber: what reaches the system, what it refuses, and how a
// press becomes a handler call. Also the key table every grabber relies on.
#include "app/platform/hotkeys/native_hotkey_facility.h"
#include "app/platform/hotkeys/hid_key_codes.h"
#include "tests/support/await.h"
#include "tests/support/fake_hotkeys.h"

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>

#ifndef Q_OS_WIN
#include <X11/keysym.h>
#endif

using namespace tarvex;
using namespace tarvex::test;

namespace {

HotKey hotKey(const char* identifier, qint64 usage, QList<HotKeyModifier> modifiers) {
    return HotKey{QString::fromLatin1(identifier), usage, std::move(modifiers),
                  HotKeyScope::system};
}

struct HotkeyFacilityFixture : ::testing::Test {
    HotkeyFacilityFixture() {
        auto owned = std::make_unique<FakeHotkeyGrabber>();
        grabber = owned.get();
        facility = std::make_unique<NativeHotkeyFacility>(std::move(owned));
    }
    int idOf(std::uint32_t usage) const {
        for (const auto& [id, chord] : grabber->grabbed)
            if (chord.usbHidUsage == usage) return id;
        return -1;
    }
    // Delivers a native event as the platform's event dispatcher does; whether it was consumed.
    bool deliver(int id) {
        qintptr result = 0;
        return QAbstractEventDispatcher::instance()->filterNativeEvent("test", &id, &result);
    }

    FakeHotkeyGrabber* grabber = nullptr;
    std::unique_ptr<NativeHotkeyFacility> facility;
};

}  // namespace

TEST_F(HotkeyFacilityFixture, GrabsTheChordAndRunsTheHandlerFromTheEventLoop) {
    int presses = 0;
    facility->registerHotKey(
        hotKey("a", 0x0007000B, {HotKeyModifier::control, HotKeyModifier::shift}),
        [&] { ++presses; });
    const int id = idOf(0x0007000B);
    ASSERT_GT(id, 0);
    EXPECT_EQ(grabber->grabbed[id], (KeyChord{0x0007000B, true, true, false, false}));

    EXPECT_TRUE(deliver(id)) << "a grabbed press is not typing for our windows";
    EXPECT_EQ(presses, 0) << "never inside the platform's event dispatch";
    drainEvents();
    EXPECT_EQ(presses, 1);

    EXPECT_FALSE(deliver(id + 100)) << "other events pass through";
}

TEST_F(HotkeyFacilityFixture, RefusalsBecomeErrorsWithTheSystemsReason) {
    grabber->refuseWith[0x00070005] = "BadAccess: another X client has grabbed this combination";
    try {
        facility->registerHotKey(hotKey("b", 0x00070005, {HotKeyModifier::control}), {});
        FAIL() << "accepted a combination the system refused";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "BadAccess: another X client has grabbed this combination");
    }
    EXPECT_TRUE(grabber->grabbed.empty());
}

TEST_F(HotkeyFacilityFixture, RefusesWhatTheSystemCannotOrShouldNotGrab) {
    facility->registerHotKey(hotKey("first", 0x00070016, {HotKeyModifier::control}), {});
    struct Case {
        const char* why;
        HotKey key;
    };
    const Case cases[] = {
        {"the same combination again", hotKey("second", 0x00070016, {HotKeyModifier::control})},
        {"the same identifier again", hotKey("first", 0x00070017, {HotKeyModifier::control})},
        {"a key of another usage page", hotKey("mouse", 0x00090001, {HotKeyModifier::control})},
        {"a keyboard usage without a key", hotKey("none", 0x000700FF, {HotKeyModifier::control})},
        {"in-app scope", HotKey{"app", 0x00070004, {HotKeyModifier::control}, HotKeyScope::inApp}},
    };
    for (const Case& c : cases)
        EXPECT_THROW(facility->registerHotKey(c.key, {}), std::runtime_error) << c.why;
    EXPECT_EQ(grabber->grabbed.size(), 1u);
    // The same key with other modifiers is a different combination.
    EXPECT_NO_THROW(facility->registerHotKey(
        hotKey("third", 0x00070016, {HotKeyModifier::control, HotKeyModifier::alt}), {}));
}

TEST_F(HotkeyFacilityFixture, APressQueuedBeforeTheReleaseStaysSilent) {
    int presses = 0;
    const HotKey key = hotKey("c", 0x00070019, {HotKeyModifier::control});
    facility->registerHotKey(key, [&] { ++presses; });
    const int id = idOf(0x00070019);
    ASSERT_TRUE(deliver(id));
    facility->unregisterHotKey(key);
    drainEvents();
    EXPECT_EQ(presses, 0);
    EXPECT_EQ(grabber->ungrabbed, std::vector<int>{id});
    EXPECT_THROW(facility->unregisterHotKey(key), std::runtime_error);
}

TEST_F(HotkeyFacilityFixture, ReleasingEverythingUngrabsEachHotkeyAndFreesTheCombinations) {
    facility->registerHotKey(hotKey("d", 0x00070004, {HotKeyModifier::meta}), {});
    facility->registerHotKey(hotKey("e", 0x00070005, {HotKeyModifier::meta}), {});
    facility->unregisterAll();
    EXPECT_TRUE(grabber->grabbed.empty());
    EXPECT_EQ(grabber->ungrabbed.size(), 2u);
    EXPECT_NO_THROW(facility->registerHotKey(hotKey("d2", 0x00070004, {HotKeyModifier::meta}), {}));
}

#ifndef Q_OS_WIN
// The table against the X11 and Windows headers' own values, for every group of keys.
TEST(HidKeyCodes, MatchTheSystemsKeyNames) {
    struct Case {
        std::uint32_t usage;
        std::uint32_t keysym;
        std::uint8_t virtualKey;
    };
    const Case cases[] = {
        {0x04, XK_a, 'A'},          {0x1D, XK_z, 'Z'},           {0x1E, XK_1, '1'},
        {0x26, XK_9, '9'},          {0x27, XK_0, '0'},           {0x28, XK_Return, 0x0D},
        {0x29, XK_Escape, 0x1B},    {0x2C, XK_space, 0x20},      {0x2D, XK_minus, 0xBD},
        {0x33, XK_semicolon, 0xBA}, {0x38, XK_slash, 0xBF},      {0x3A, XK_F1, 0x70},
        {0x3D, XK_F4, 0x73},        {0x45, XK_F12, 0x7B},        {0x46, XK_Print, 0x2C},
        {0x4C, XK_Delete, 0x2E},    {0x4F, XK_Right, 0x27},      {0x52, XK_Up, 0x26},
        {0x53, XK_Num_Lock, 0x90},  {0x59, XK_KP_1, 0x61},       {0x61, XK_KP_9, 0x69},
        {0x62, XK_KP_0, 0x60},      {0x63, XK_KP_Decimal, 0x6E}, {0x65, XK_Menu, 0x5D},
        {0x68, XK_F13, 0x7C},       {0x73, XK_F24, 0x87},
    };
    for (const Case& c : cases) {
        const auto codes = hidKeyCodes(0x00070000u | c.usage);
        ASSERT_TRUE(codes.has_value()) << std::hex << c.usage;
        EXPECT_EQ(codes->x11Keysym, c.keysym) << std::hex << c.usage;
        EXPECT_EQ(codes->windowsVirtualKey, c.virtualKey) << std::hex << c.usage;
    }
    for (std::uint64_t missing :
         {0x00070000ull, 0x00070001ull, 0x00070074ull, 0x00080004ull, 0x4ull})
        EXPECT_FALSE(hidKeyCodes(missing).has_value()) << std::hex << missing;
}
#endif
