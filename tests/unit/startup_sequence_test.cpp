#include "app/desktop/capture_protection_service.h"
#include "app/main.h"
#include "app/platform/channels/method_channel.h"
#include "app/platform/secrets/in_memory_secret_store.h"
#include "app/server_link/auth_token_store.h"
#include "tests/support/await.h"
#include "tests/support/fake_platform.h"

#include <gtest/gtest.h>

using namespace tarvex;
using namespace tarvex::test;

namespace {

// Start-up of one instance with every platform piece faked and journaled.
struct StartupFixture : ::testing::Test {
    StartupFixture() {
        MethodChannel(&messenger, CaptureProtectionService::kChannel)
            .setMethodCallHandler([this](const MethodCall& call, MethodReply reply) {
                journal.add("capture." + call.method + "(" + call.arguments.debugString() + ")");
                // The token must already be stored when the window is first prepared.
                tokenAtExclusion = secrets->values.value(AuthTokenStore::kTokenKey);
                reply(MethodResult::success(excludeResult));
            });
    }

    StartupContext context(std::optional<QString> windowArguments) {
        StartupContext c;
        c.storeInits = {[this] {
                            journal.add("store.auth");
                            return tokens.init();
                        },
                        [this]() -> QCoro::Task<> {
                            journal.add("store.voice");
                            co_return;
                        }};
        c.authTokenStore = &tokens;
        c.describeCurrentWindow = [windowArguments]() -> std::optional<WindowDescription> {
            if (!windowArguments) return std::nullopt;
            if (*windowArguments == "<throw>") throw std::runtime_error("no description");
            return WindowDescription{3, *windowArguments};
        };
        c.windowManager = &wm;
        c.windowEffects = &effects;
        c.screen = &screen;
        c.captureProtection = &protection;
        c.startRoot = [this](const WindowArgs& a) {
            journal.add("root." + windowKindName(a.kind()));
            rootArgs = a;
        };
        return c;
    }

    WindowArgs start(QStringList args, std::optional<QString> windowArguments) {
        WindowArgs result = await(appMain(args, context(windowArguments)));
        // The main window ends by showing itself; a subwindow with its capture exclusion.
        EXPECT_TRUE(runUntil([&] {
            return journal.entries.contains(
                result.kind() == WindowKind::main
                    ? QStringLiteral("wm.focus")
                    : QStringLiteral("capture.set_exclude_from_capture(true)"));
        })) << journal.entries.join(" | ").toStdString();
        return result;
    }

    Journal journal;
    Messenger messenger;
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    AuthTokenStore tokens{secrets};
    FakeWindowManager wm{journal};
    FakeWindowEffects effects{journal};
    FakeScreenInfo screen;
    CaptureProtectionService protection{&messenger};
    bool excludeResult = true;
    QString tokenAtExclusion;
    std::optional<WindowArgs> rootArgs;
};

}  // namespace

TEST_F(StartupFixture, MainWindowRunsTheStepsInOrder) {
    const WindowArgs args = start({}, std::nullopt);
    EXPECT_EQ(args.kind(), WindowKind::main);
    EXPECT_EQ(journal.entries,
              QStringList({"store.auth", "store.voice", "wm.init", "effects.init",
                           "wm.waitUntilReadyToShow", "root.main", "wm.optionsApplied",
                           "effects.acrylic", "wm.alwaysOnTop",
                           // work area 1920x1040 at (0,40), window 380 wide: x = 1920-380-12
                           "wm.setPosition(1528,52)", "capture.set_exclude_from_capture(true)",
                           "wm.show", "wm.focus"}));
    EXPECT_EQ(wm.options.size, QSize(380, 700));
    EXPECT_EQ(wm.options.minimumSize, QSize(340, 360));
    EXPECT_TRUE(wm.options.center && wm.options.skipTaskbar && wm.options.titleBarHidden &&
                wm.options.transparentBackground);
    EXPECT_EQ(effects.tint.rgba(), 0x88FFFFFFu);
    EXPECT_TRUE(effects.dark);
}

TEST_F(StartupFixture, DeepLinkTokenIsStoredBeforeTheWindowIsPrepared) {
    start({"tarvex-moxel://auth/callback?token=a.b.c"}, std::nullopt);
    EXPECT_EQ(tokenAtExclusion, "a.b.c");
    EXPECT_EQ(tokens.currentToken(), "a.b.c");
}

// A subwindow starts with the same command line as the main window; after a sign-out it must not
// write the launch token back.
TEST_F(StartupFixture, SubwindowDoesNotImportTheCommandLineToken) {
    await(tokens.init());
    await(tokens.saveToken(QStringLiteral("fresh.token.value")));
    await(tokens.clearToken());
    const WindowArgs args =
        start({"tarvex-moxel://auth/callback?token=a.b.c"},
              QString(R"({"kind":"history","mainWindowId":"0","payload":{"title":"H"}})"));
    EXPECT_EQ(args.kind(), WindowKind::history);
    EXPECT_TRUE(tokens.currentToken().isEmpty());
    EXPECT_FALSE(secrets->values.contains(AuthTokenStore::kTokenKey));
}

TEST_F(StartupFixture, SubwindowGetsItsSizeAndStaysCentred) {
    const WindowArgs args =
        start({}, QString(R"({"kind":"history","mainWindowId":"0","payload":{"title":"H"}})"));
    EXPECT_EQ(args.kind(), WindowKind::history);
    EXPECT_EQ(args.mainWindowId(), QString("0"));
    EXPECT_EQ(wm.options.size, QSize(640, 620));
    EXPECT_EQ(wm.options.minimumSize, QSize(460, 420));
    EXPECT_TRUE(journal.entries.filter("wm.setPosition").isEmpty());
    EXPECT_TRUE(journal.entries.contains("root.history"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(journal.entries.contains("wm.show")) << "shown only when the user opens it";
    EXPECT_FALSE(wm.visible);
}

struct BadArgsCase {
    const char* name;
    std::optional<QString> description;
};

class StartupWithUnreadableArguments : public StartupFixture,
                                       public ::testing::WithParamInterface<BadArgsCase> {};

TEST_P(StartupWithUnreadableArguments, FallsBackToTheMainWindow) {
    const WindowArgs args = start({}, GetParam().description);
    EXPECT_EQ(args.kind(), WindowKind::main);
    EXPECT_EQ(wm.options.size, QSize(380, 700));
    EXPECT_TRUE(journal.entries.contains("root.main"));
    EXPECT_EQ(journal.entries.filter("wm.setPosition").size(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StartupWithUnreadableArguments,
    ::testing::Values(BadArgsCase{"noDescription", std::nullopt},
                      BadArgsCase{"throws", QString("<throw>")},
                      BadArgsCase{"unknownKind", QString(R"({"kind":"nope"})")},
                      BadArgsCase{"notJson", QString("{")}, BadArgsCase{"array", QString("[1,2]")}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(StartupFixture, PlatformFailuresDoNotStopTheWindowFromShowing) {
    effects.fail = true;
    wm.failAlwaysOnTop = true;
    screen.fail = true;
    excludeResult = false;
    start({}, std::nullopt);
    EXPECT_TRUE(wm.visible);
    EXPECT_TRUE(journal.entries.filter("wm.setPosition").isEmpty());
}

TEST_F(StartupFixture, AMinimisedWindowIsRestoredBeforeShowing) {
    wm.minimized = true;
    start({}, std::nullopt);
    const int restore = journal.entries.indexOf("wm.restore");
    ASSERT_GE(restore, 0);
    EXPECT_LT(restore, journal.entries.indexOf("wm.show"));
}

struct PlacementCase {
    const char* name;
    std::optional<DisplayInfo> display;
    std::optional<QPoint> expected;
};

class TopRightPlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(TopRightPlacement, UsesTheWorkAreaOrTheFullDisplay) {
    Journal journal;
    FakeWindowManager wm(journal);
    FakeScreenInfo screen;
    screen.display = GetParam().display;
    const QPoint before = wm.position();
    positionTopRight(wm, screen);
    EXPECT_EQ(wm.position(), GetParam().expected.value_or(before));
}

INSTANTIATE_TEST_SUITE_P(
    Table, TopRightPlacement,
    ::testing::Values(
        // The fake window is 800 x 600.
        PlacementCase{"workArea", DisplayInfo{{1920, 1080}, QSize(1820, 1080), QPoint(100, 0)},
                      QPoint(100 + 1820 - 800 - 12, 12)},
        PlacementCase{"noVisibleSize", DisplayInfo{{1280, 720}, std::nullopt, QPoint(0, 30)},
                      QPoint(1280 - 800 - 12, 42)},
        PlacementCase{"noVisiblePosition", DisplayInfo{{1280, 720}, QSize(1200, 700), std::nullopt},
                      QPoint(1200 - 800 - 12, 12)},
        PlacementCase{"noDisplay", std::nullopt, std::nullopt}),
    [](const auto& p) { return std::string(p.param.name); });
