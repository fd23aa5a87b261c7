#include "app/main_window_bootstrap.h"
#include "app/platform/preferences/preferences_store.h"
#include "app/platform/secrets/in_memory_secret_store.h"
#include "app/platform/window_manager/instance_window.h"
#include "app/preferences/hotkey_settings_store.h"
#include "app/preferences/tts_settings_store.h"
#include "app/server_link/auth_token_store.h"
#include "app/service_graph.h"
#include "app/session/interview_view_model.h"
#include "app/ui/overlay/overlay_page.h"
#include "app/ui/windows/subwindow_app.h"
#include "app/ui/windows/tarvex_app.h"
#include "host/backends/recording_backends.h"
#include "host/host_runtime.h"
#include "tests/support/await.h"
#include "tests/support/fake_desktop.h"
#include "tests/support/fake_microphone_recorder.h"
#include "tests/support/fake_speech_synthesizer.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QClipboard>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>

using namespace tarvex;
using namespace tarvex::host;
using tarvex::test::await;
using tarvex::test::runUntil;

namespace {

// The host with real window instances on the offscreen platform and recording backends.
struct HostFixture : ::testing::Test {
    // The windows' prewarm and pushes sleep on real timers: they end before the test does.
    void TearDown() override {
        runtime.reset();
        test::letPendingWorkEnd();
    }
    HostRuntime& host(QStringList args = {}) {
        HostBackends b;
        b.captureProtection = capture;
        b.textInsertion = text;
        b.decorateWindow = [this](NativeWindow w) { decorated.push_back(w); };
        b.speechSynthesizer = [] { return std::make_unique<test::FakeSpeechSynthesizer>(); };
        b.microphoneRecorder = [] { return std::make_unique<test::FakeMicrophoneRecorder>(); };
        b.tray = [this] { return std::make_unique<test::FakeTrayFacility>(trayJournal); };
        b.redecorationTarget = [](const QByteArray& type,
                                  void* message) -> std::optional<NativeWindow> {
            if (type != "test_theme_change") return std::nullopt;
            return *static_cast<NativeWindow*>(message);
        };
        runtime = std::make_unique<HostRuntime>(
            args, b, std::make_shared<PreferencesStore>(dir.filePath("tarvex.ini")), secrets);
        return *runtime;
    }
    QWidget* visibleWindow(WindowId id) {
        QWidget* w = nullptr;
        runUntil([&] {
            w = runtime->facility().window(id);
            return w && w->isVisible();
        });
        return w && w->isVisible() ? w : nullptr;
    }

    QTemporaryDir dir;
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    std::shared_ptr<RecordingCaptureProtectionBackend> capture =
        std::make_shared<RecordingCaptureProtectionBackend>();
    std::shared_ptr<RecordingTextInsertionBackend> text =
        std::make_shared<RecordingTextInsertionBackend>();
    std::vector<NativeWindow> decorated;
    test::Journal trayJournal;
    std::unique_ptr<HostRuntime> runtime;
};

// Start-up initialises both stores in every window, so bindings and speech
// settings stored earlier are what the window reads.
TEST(WindowStores, StartUpInitialisesTheHotkeyAndSpeechOutputStores) {
    constexpr qint64 kE = 0x00070008;  // USB HID usage of the E key
    QTemporaryDir dir;
    auto prefs = std::make_shared<PreferencesStore>(dir.filePath("tarvex.ini"));
    ASSERT_TRUE(
        prefs->setString("tarvex.hotkey.getAnswer", R"({"usbHidUsage":458760,"alt":true})"));
    ASSERT_TRUE(prefs->setString("tarvex.tts.gender", "male"));

    HostBackends backends;
    backends.captureProtection = std::make_shared<RecordingCaptureProtectionBackend>();
    backends.textInsertion = std::make_shared<RecordingTextInsertionBackend>();
    backends.speechSynthesizer = [] { return std::make_unique<test::FakeSpeechSynthesizer>(); };
    backends.microphoneRecorder = [] { return std::make_unique<test::FakeMicrophoneRecorder>(); };
    HostRuntime runtime({}, backends, prefs, std::make_shared<InMemorySecretStore>());
    ASSERT_TRUE(runtime.createMainWindow());
    WindowInstance* main = runtime.instance(0);
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(runUntil([&] { return main->windowArgs().has_value(); }));

    EXPECT_TRUE(main->hotkeySettingsStore().isInitialized());
    EXPECT_EQ(main->hotkeySettingsStore().read(HotkeyAction::getAnswer),
              (HotkeyBinding{.usbHidUsage = kE, .alt = true}));
    EXPECT_TRUE(main->ttsSettingsStore().isInitialized());
    EXPECT_EQ(main->ttsSettingsStore().readSnapshot().gender(), TtsGender::male);
}

}  // namespace

TEST_F(HostFixture, MainWindowAppearsTopRightFramelessOnTopAndExcluded) {
    ASSERT_TRUE(host({"tarvex://auth/callback?token=h.p.s"}).createMainWindow());
    QWidget* w = visibleWindow(0);
    ASSERT_NE(w, nullptr);
    // Shown at 380 x 700, then as high as the overlay's content needs.
    EXPECT_EQ(w->width(), 380);
    EXPECT_GE(w->height(), 360);
    EXPECT_LE(w->height(), 780);
    EXPECT_EQ(w->minimumSize(), QSize(340, 360));
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(w->pos(), QPoint(work.right() + 1 - 380 - 12, work.top() + 12));
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(w->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("tarvex"));
    // Excluded on the native window it ended up with (set again after the start-up's request
    // whenever the platform may have dropped it), and never anything but excluded.
    ASSERT_FALSE(capture->calls.empty());
    EXPECT_EQ(capture->calls.back().window, NativeWindow(w->winId()));
    for (const auto& call : capture->calls) EXPECT_EQ(call.affinity, 17u);
    EXPECT_EQ(secrets->values.value(AuthTokenStore::kTokenKey), "h.p.s");
    auto* root = static_cast<InstanceWindow*>(w)->content();
    EXPECT_NE(qobject_cast<TarvexApp*>(root), nullptr);
    EXPECT_EQ(decorated, std::vector<NativeWindow>{NativeWindow(w->winId())});
    w->hide();
    w->show();
    EXPECT_EQ(decorated.size(), 1u) << "decorated once, at the first show";

    // A colour-mode change for this window decorates it again; one for another window does not.
    qintptr result = 0;
    NativeWindow other = NativeWindow(w->winId()) + 1;
    QAbstractEventDispatcher::instance()->filterNativeEvent("test_theme_change", &other, &result);
    EXPECT_EQ(decorated.size(), 1u);
    NativeWindow self = NativeWindow(w->winId());
    QAbstractEventDispatcher::instance()->filterNativeEvent("test_theme_change", &self, &result);
    EXPECT_EQ(decorated, std::vector<NativeWindow>(2, self));
}

TEST_F(HostFixture, ClosingTheMainWindowHidesItAndKeepsItsServices) {
    ASSERT_TRUE(host().createMainWindow());
    QPointer<QWidget> w = visibleWindow(0);
    ASSERT_NE(w, nullptr);
    auto* root = qobject_cast<TarvexApp*>(static_cast<InstanceWindow*>(w.data())->content());
    ASSERT_NE(root, nullptr);
    ServiceGraph* services = &root->services();
    ASSERT_TRUE(runUntil([&] { return root->bootstrap().started(); }))
        << "the start sequence installs the call handler";

    EXPECT_FALSE(w->close()) << "closing is turned into hiding";
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->isVisible());
    w->show();
    EXPECT_EQ(static_cast<InstanceWindow*>(w.data())->content(), root);
    EXPECT_EQ(&root->services(), services);

    // Subwindows reach the main window through its handler.
    const Value state = await(runtime->facility().invokeMethod(0, "tarvex.get_state", {}));
    ASSERT_TRUE(state.isString());
    EXPECT_TRUE(state.toString().startsWith(R"({"isSignedIn":)"));
}

// The screens take their clipboard from the window they run in; none has one of its own.
TEST_F(HostFixture, TheMainWindowCopiesToTheSystemClipboard) {
    // Shown means its start-up is over, so nothing of it is left waiting when the test ends.
    ASSERT_TRUE(host().createMainWindow());
    QPointer<QWidget> w = visibleWindow(0);
    ASSERT_NE(w, nullptr);
    auto* root = qobject_cast<TarvexApp*>(static_cast<InstanceWindow*>(w.data())->content());
    ASSERT_NE(root, nullptr);
    QClipboard* clipboard = QGuiApplication::clipboard();
    ASSERT_NE(clipboard, nullptr);
    clipboard->setText(QStringLiteral("before"));

    root->services().viewModel().onError(QStringLiteral("Server unreachable"), std::nullopt);
    tarvex::test::drainEvents();
    root->overlay()->copyButton()->click();
    EXPECT_EQ(clipboard->text(), QStringLiteral("Server unreachable"));
}

TEST_F(HostFixture, SubwindowsAreSeparateInstancesWithTheirOwnRootAndChannels) {
    HostRuntime& h = host();
    ASSERT_TRUE(h.createMainWindow());
    ASSERT_NE(visibleWindow(0), nullptr);
    auto sub = h.facility().createWindow(
        WindowArgs(WindowKind::answer, QString("0"), {{"title", "Tarvex — Answer"}}).encode());
    ASSERT_TRUE(sub.has_value());
    // Created hidden; it appears when it is opened.
    QWidget* subWindow = h.facility().window(sub->id());
    ASSERT_NE(subWindow, nullptr);
    // Its start-up ends with its options applied and its own request for exclusion.
    ASSERT_TRUE(runUntil([&] { return subWindow->size() == QSize(560, 520); }));
    tarvex::test::drainEvents();
    EXPECT_EQ(capture->affinities[NativeWindow(subWindow->winId())], 17u);
    EXPECT_FALSE(subWindow->isVisible());
    ASSERT_TRUE(sub->show());
    QWidget* w = visibleWindow(sub->id());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->size(), QSize(560, 520));
    auto* root = qobject_cast<TarvexSubWindowApp*>(static_cast<InstanceWindow*>(w)->content());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->windowArgs().kind(), WindowKind::answer);
    EXPECT_EQ(capture->affinities[NativeWindow(w->winId())], 17u)
        << "every window asks for capture exclusion";

    WindowInstance* mainInstance = h.instance(0);
    WindowInstance* subInstance = h.instance(sub->id());
    ASSERT_TRUE(mainInstance && subInstance);
    EXPECT_NE(&mainInstance->authTokenStore(), &subInstance->authTokenStore());
    EXPECT_NE(mainInstance->messenger(), subInstance->messenger());
}

TEST_F(HostFixture, DestroyingTheMainWindowIsAnnounced) {
    HostRuntime& h = host();
    ASSERT_TRUE(h.createMainWindow());
    bool ended = false;
    QObject::connect(&h, &HostRuntime::mainWindowDestroyed, [&] { ended = true; });
    delete h.facility().window(0);
    EXPECT_TRUE(ended);
    tarvex::test::drainEvents();
    EXPECT_TRUE(h.facility().windows().isEmpty());
}
