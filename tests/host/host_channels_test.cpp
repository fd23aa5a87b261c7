#include "app/desktop/capture_protection_service.h"
#include "app/desktop/text_insertion_service.h"
#include "app/platform/channels/method_channel.h"
#include "host/backends/recording_backends.h"
#include "host/channels/capture_protection_channel.h"
#include "host/channels/text_insertion_channel.h"
#include "tests/support/await.h"

#include <gtest/gtest.h>

#include <QWidget>

using namespace tarvex;
using namespace tarvex::host;
using tarvex::test::await;

namespace {

struct ChannelsFixture : ::testing::Test {
    ChannelsFixture() {
        registerCaptureProtectionChannel(&messenger, &window, capture);
        registerTextInsertionChannel(&messenger, &window, text);
    }
    NativeWindow handle() { return NativeWindow(window.winId()); }

    QWidget window;
    Messenger messenger;
    std::shared_ptr<RecordingCaptureProtectionBackend> capture =
        std::make_shared<RecordingCaptureProtectionBackend>();
    std::shared_ptr<RecordingTextInsertionBackend> text =
        std::make_shared<RecordingTextInsertionBackend>();
    MethodChannel captureChannel{&messenger, "tarvex/capture_protection"};
    MethodChannel textChannel{&messenger, "tarvex/text_insertion"};
};

}  // namespace

struct AffinityCase {
    const char* name;
    Value argument;
    std::uint32_t affinity;
};

class SetExcludeArgument : public ChannelsFixture,
                           public ::testing::WithParamInterface<AffinityCase> {};

TEST_P(SetExcludeArgument, OnlyFalseAllowsCapture) {
    const Value reply =
        await(captureChannel.invokeMethod("set_exclude_from_capture", GetParam().argument));
    EXPECT_EQ(reply, Value(true));
    ASSERT_EQ(capture->calls.size(), 1u);
    EXPECT_EQ(capture->calls[0].window, handle());
    EXPECT_EQ(capture->calls[0].affinity, GetParam().affinity);
}

INSTANTIATE_TEST_SUITE_P(
    Coercions, SetExcludeArgument,
    ::testing::Values(AffinityCase{"true", Value(true), 17}, AffinityCase{"false", Value(false), 0},
                      AffinityCase{"none", Value(), 17},
                      AffinityCase{"map", Value(ValueMap{{"exclude", false}}), 17},
                      AffinityCase{"zero", Value(int32_t(0)), 17},
                      AffinityCase{"text", Value("false"), 17}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ChannelsFixture, SetRepliesFalseWhenThePlatformRefuses) {
    capture->accept = false;
    EXPECT_EQ(await(captureChannel.invokeMethod("set_exclude_from_capture", true)), Value(false));
}

TEST_F(ChannelsFixture, GetIsTrueOnlyForTheExcludeAffinity) {
    EXPECT_EQ(await(captureChannel.invokeMethod("get_exclude_from_capture")), Value(false));
    capture->affinities[handle()] = 1;  // monitor-only
    EXPECT_EQ(await(captureChannel.invokeMethod("get_exclude_from_capture")), Value(false));
    capture->affinities[handle()] = 17;
    EXPECT_EQ(await(captureChannel.invokeMethod("get_exclude_from_capture")), Value(true));
    capture->readable = false;
    EXPECT_EQ(await(captureChannel.invokeMethod("get_exclude_from_capture")), Value(false));
}

TEST_F(ChannelsFixture, UnknownMethodsAreNotImplemented) {
    EXPECT_THROW(await(captureChannel.invokeMethod("set_exclude")), MissingPluginException);
    EXPECT_THROW(await(textChannel.invokeMethod("type_text", ValueMap{{"text", "x"}})),
                 MissingPluginException);
}

struct PasteCase {
    const char* name;
    Value argument;
};

class PasteArgumentRefused : public ChannelsFixture,
                             public ::testing::WithParamInterface<PasteCase> {};

TEST_P(PasteArgumentRefused, RepliesFalseWithoutPasting) {
    EXPECT_EQ(await(textChannel.invokeMethod("paste_text", GetParam().argument)), Value(false));
    EXPECT_TRUE(text->pastes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Coercions, PasteArgumentRefused,
    ::testing::Values(PasteCase{"none", Value()}, PasteCase{"bareString", Value("hello")},
                      PasteCase{"numberText", Value(ValueMap{{"text", int32_t(42)}})},
                      PasteCase{"emptyText", Value(ValueMap{{"text", ""}})},
                      PasteCase{"otherKey", Value(ValueMap{{"body", "x"}})}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ChannelsFixture, PasteHandsUtf8TextAndTheBoundWindowToTheBackend) {
    const QString sample = QString::fromUtf8("héllo 😀");
    EXPECT_EQ(await(textChannel.invokeMethod("paste_text", ValueMap{{"text", sample}})),
              Value(true));
    ASSERT_EQ(text->pastes.size(), 1u);
    EXPECT_EQ(text->pastes[0].text, "h\xC3\xA9llo \xF0\x9F\x98\x80");
    EXPECT_EQ(text->pastes[0].window, handle());
    EXPECT_EQ(text->trackingRequests, 1) << "registration starts foreground tracking";
}

TEST_F(ChannelsFixture, PasteReportsWhetherTheKeystrokeWasSent) {
    text->result = false;
    EXPECT_EQ(await(textChannel.invokeMethod("paste_text", ValueMap{{"text", "x"}})), Value(false));
}

TEST_F(ChannelsFixture, ServicesWrapTheChannels) {
    CaptureProtectionService protection(&messenger);
    EXPECT_TRUE(await(protection.enableExcludeFromCapture()));
    EXPECT_EQ(await(protection.isExcludedFromCapture()), std::optional<bool>(true));

    TextInsertionService insertion(&messenger);
    EXPECT_FALSE(await(insertion.pasteTextAtCursor("   ")));
    EXPECT_TRUE(text->pastes.empty()) << "blank text never reaches the host";
    EXPECT_TRUE(await(insertion.pasteTextAtCursor("  word \n")));
    ASSERT_EQ(text->pastes.size(), 1u);
    EXPECT_EQ(text->pastes[0].text, "word");
}

TEST(HostServices, ChannelFailuresAreLoggedAndReportedAsFalse) {
    Messenger bare;  // no host handlers at all
    QStringList logs;
    static QStringList* sink = nullptr;
    sink = &logs;
    auto previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& m) { sink->append(m); });

    CaptureProtectionService protection(&bare);
    TextInsertionService insertion(&bare);
    EXPECT_FALSE(await(protection.enableExcludeFromCapture()));
    EXPECT_EQ(await(protection.isExcludedFromCapture()), std::nullopt);
    EXPECT_FALSE(await(insertion.pasteTextAtCursor("x")));
    qInstallMessageHandler(previous);

    ASSERT_EQ(logs.size(), 3);
    EXPECT_TRUE(logs[0].startsWith("[capture_protection] enable failed: "))
        << logs[0].toStdString();
    EXPECT_TRUE(logs[1].startsWith("[capture_protection] query failed: "));
    EXPECT_TRUE(logs[2].startsWith("[text_insertion] paste failed: "));
}

TEST(HostChannels, RegistrationWithoutWindowOrMessengerDoesNothing) {
    Messenger messenger;
    auto capture = std::make_shared<RecordingCaptureProtectionBackend>();
    registerCaptureProtectionChannel(&messenger, nullptr, capture);
    registerCaptureProtectionChannel(nullptr, nullptr, capture);
    EXPECT_THROW(await(MethodChannel(&messenger, "tarvex/capture_protection")
                           .invokeMethod("get_exclude_from_capture")),
                 MissingPluginException);
}
