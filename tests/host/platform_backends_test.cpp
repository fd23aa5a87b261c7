// The host's backends made from a system's plain backend set: each service reaches the windows
// unchanged, native messages are matched by the event type Qt reports, and a hotkey grabber
// becomes one global-hotkey facility per window.
#include "host/platform_backends.h"

#include "host/backends/recording_backends.h"
#include "tests/support/fake_hotkeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tarvex;
using namespace tarvex::host;
using tarvex::test::FakeHotkeyGrabber;

TEST(HostBackendsFromNative, CarriesEveryServiceOver) {
    NativeBackendSet native;
    auto capture = std::make_shared<RecordingCaptureProtectionBackend>();
    auto insertion = std::make_shared<RecordingTextInsertionBackend>();
    native.captureProtection = capture;
    native.textInsertion = insertion;
    std::vector<std::pair<std::uintptr_t, std::uint32_t>> acrylic;
    native.nativeAcrylic = [&](std::uintptr_t window, std::uint32_t tint) {
        acrylic.emplace_back(window, tint);
        return window == 7;
    };
    std::vector<NativeWindow> decorated;
    native.decorateWindow = [&](NativeWindow window) { decorated.push_back(window); };
    int devicesMade = 0;
    native.loopbackDevice = [&]() -> std::unique_ptr<LoopbackDevice> {
        ++devicesMade;
        return nullptr;
    };

    const HostBackends b = hostBackends(std::move(native));
    EXPECT_EQ(b.captureProtection, capture);
    EXPECT_EQ(b.textInsertion, insertion);
    ASSERT_TRUE(b.nativeAcrylic && b.decorateWindow && b.loopbackDevice);
    EXPECT_TRUE(b.nativeAcrylic(7, 0x88FFFFFFu));
    EXPECT_FALSE(b.nativeAcrylic(8, 0x80112233u)) << "a refusal is reported as it came";
    EXPECT_EQ(acrylic, (std::vector<std::pair<std::uintptr_t, std::uint32_t>>{{7, 0x88FFFFFFu},
                                                                              {8, 0x80112233u}}));
    b.decorateWindow(42);
    EXPECT_EQ(decorated, std::vector<NativeWindow>{42});
    b.loopbackDevice();
    b.loopbackDevice();
    EXPECT_EQ(devicesMade, 2) << "a fresh device for each capture run";
}

TEST(HostBackendsFromNative, MatchesNativeMessagesByTheirQtEventType) {
    NativeBackendSet native;
    std::vector<std::string> types;
    void* seenMessage = nullptr;
    native.redecorationTarget = [&](std::string_view type,
                                    void* message) -> std::optional<NativeWindow> {
        types.emplace_back(type);
        seenMessage = message;
        if (type != "windows_generic_MSG") return std::nullopt;
        return NativeWindow{99};
    };
    const HostBackends b = hostBackends(std::move(native));
    ASSERT_TRUE(b.redecorationTarget);
    int message = 0;
    EXPECT_EQ(b.redecorationTarget(QByteArrayLiteral("windows_generic_MSG"), &message),
              NativeWindow{99});
    EXPECT_EQ(seenMessage, &message);
    EXPECT_EQ(b.redecorationTarget(QByteArrayLiteral("xcb_generic_event_t"), &message),
              std::nullopt);
    // A type is read by its size, not up to a NUL the event type might hold.
    EXPECT_EQ(b.redecorationTarget(QByteArray("windows_generic_MSG\0x", 21), &message),
              std::nullopt);
    EXPECT_EQ(types.back(), std::string("windows_generic_MSG\0x", 21));
}

TEST(HostBackendsFromNative, AGrabberGivesEachWindowItsOwnGlobalHotkeys) {
    NativeBackendSet native;
    std::vector<FakeHotkeyGrabber*> grabbers;
    native.hotkeyGrabber = [&] {
        auto grabber = std::make_unique<FakeHotkeyGrabber>();
        grabbers.push_back(grabber.get());
        return grabber;
    };
    const HostBackends b = hostBackends(std::move(native));
    ASSERT_TRUE(b.globalHotkeys);
    auto first = b.globalHotkeys();
    auto second = b.globalHotkeys();
    ASSERT_EQ(grabbers.size(), 2u);
    first->registerHotKey(
        HotKey{QStringLiteral("a"), 0x0007000B, {HotKeyModifier::control}, HotKeyScope::system},
        [] {});
    EXPECT_EQ(grabbers[0]->grabbed.size(), 1u) << "registered through the system's grabber";
    EXPECT_TRUE(grabbers[1]->grabbed.empty());
    first->unregisterAll();
    second->unregisterAll();
}

// Where the system offers nothing, the members stay empty, so each window takes the
// application's own choice (the X11 grabber, Qt's speech and microphone).
TEST(HostBackendsFromNative, WhatTheSystemLacksStaysEmpty) {
    const HostBackends b = hostBackends(NativeBackendSet{});
    EXPECT_FALSE(b.captureProtection);
    EXPECT_FALSE(b.textInsertion);
    EXPECT_FALSE(b.nativeAcrylic);
    EXPECT_FALSE(b.decorateWindow);
    EXPECT_FALSE(b.redecorationTarget);
    EXPECT_FALSE(b.loopbackDevice);
    EXPECT_FALSE(b.globalHotkeys);
}
