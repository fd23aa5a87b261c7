#include "app/app.h"
#include "app/platform/preferences/preferences_store.h"
#include "app/platform/secrets/in_memory_secret_store.h"
#include "app/platform/window_manager/instance_window.h"
#include "app/services/auth_token_store.h"
#include "app/ui/windows/subwindow_app.h"
#include "host/backends/recording_backends.h"
#include "host/host_runtime.h"
#include "tests/support/await.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>

using namespace tarvex;
using namespace tarvex::host;
using tarvex::test::runUntil;

namespace {

// The host with real window instances on the offscreen platform and recording backends.
struct HostFixture : ::testing::Test {
    HostRuntime& host(QStringList args = {}) {
        HostBackends b;
        b.captureProtection = capture;
        b.textInsertion = text;
        b.decorateWindow = [this](NativeWindow w) { decorated.push_back(w); };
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
    std::unique_ptr<HostRuntime> runtime;
};

}  // namespace

TEST_F(HostFixture, MainWindowAppearsTopRightFramelessOnTopAndExcluded) {
    ASSERT_TRUE(host({"tarvex://auth/callback?token=h.p.s"}).createMainWindow());
    QWidget* w = visibleWindow(0);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->size(), QSize(380, 700));
    EXPECT_EQ(w->minimumSize(), QSize(340, 360));
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(w->pos(), QPoint(work.right() + 1 - 380 - 12, work.top() + 12));
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(w->testAttribute(Qt::WA_TranslucentBackground));
    ASSERT_EQ(capture->calls.size(), 1u);
    EXPECT_EQ(capture->calls[0].window, NativeWindow(w->winId()));
    EXPECT_EQ(capture->calls[0].affinity, 17u);
    EXPECT_EQ(secrets->values.value(AuthTokenStore::kTokenKey), "h.p.s");
    auto* root = static_cast<InstanceWindow*>(w)->content();
    EXPECT_NE(qobject_cast<TarvexApp*>(root), nullptr);
    EXPECT_EQ(decorated, std::vector<NativeWindow>{NativeWindow(w->winId())});
    w->hide();
    w->show();
    EXPECT_EQ(decorated.size(), 1u) << "decorated once, at the first show";
}

TEST_F(HostFixture, SubwindowsAreSeparateInstancesWithTheirOwnRootAndChannels) {
    HostRuntime& h = host();
    ASSERT_TRUE(h.createMainWindow());
    ASSERT_NE(visibleWindow(0), nullptr);
    auto sub = h.facility().createWindow(
        WindowArgs(WindowKind::answer, QString("0"), {{"title", "Tarvex — Answer"}}).encode());
    ASSERT_TRUE(sub.has_value());
    QWidget* w = visibleWindow(sub->id());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->size(), QSize(560, 520));
    auto* root = qobject_cast<TarvexSubWindowApp*>(static_cast<InstanceWindow*>(w)->content());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->windowArgs().kind(), WindowKind::answer);
    EXPECT_EQ(capture->calls.size(), 2u) << "every window asks for capture exclusion";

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
