// A whole interview from the overlay of the real program, in-process, on a real X server against
// a real tarvex-server and the private PulseAudio session: the test clicks with xdotool, plays
// espeak-ng speech into the null sink that stands for the call, and reads what the overlay shows.
// Only the global hotkeys and the tray are fakes.
#include "app/localization/localization_service.h"
#include "app/platform/preferences/preferences_store.h"
#include "app/platform/secrets/keychain_secret_store.h"
#include "app/platform/window_manager/instance_window.h"
#include "app/session/interview_view_model.h"
#include "app/ui/overlay/get_answer_button.h"
#include "app/ui/overlay/overlay_page.h"
#include "app/ui/overlay/transcript_card.h"
#include "app/ui/widgets/action_button.h"
#include "app/ui/widgets/notice.h"
#include "app/ui/widgets/reveal_box.h"
#include "app/ui/widgets/capsule_icon_button.h"
#include "app/ui/windows/subwindow_root.h"
#include "app/ui/windows/subwindow_title_row.h"
#include "host/host_runtime.h"
#include "tests/e2e/x11_run.h"
#include "tests/support/fake_desktop.h"
#include "tests/support/fake_hotkeys.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QScreen>
#include <QProcess>
#include <QTemporaryDir>

using namespace tarvex;
using namespace tarvex::test;
using namespace tarvex::ui;
using namespace std::chrono_literals;

namespace {

QString artifacts() {
    QString dir = qEnvironmentVariable("TARVEX_ARTIFACTS");
    if (dir.isEmpty()) dir = QDir::tempPath() + QStringLiteral("/tarvex-e2e");
    dir += QStringLiteral("/overlay-interview");
    QDir().mkpath(dir);
    return dir;
}

void screenshot(const QString& name) {
    runTool(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                       artifacts() + u'/' + name + QStringLiteral(".png")});
}

// tarvex-server with one account on a free loopback port.
struct Server {
    Server() {
        QProcess create;
        create.start(QStringLiteral(TARVEX_SERVER_BINARY),
                     {QStringLiteral("--data-dir"), data.path(), QStringLiteral("--create-user"),
                      QStringLiteral("e2e")});
        create.write("a long e2e password\n");
        create.closeWriteChannel();
        create.waitForFinished(30000);
        process.start(QStringLiteral(TARVEX_SERVER_BINARY),
                      {QStringLiteral("--data-dir"), data.path(), QStringLiteral("--listen"),
                       QStringLiteral("127.0.0.1:0")});
        runUntil([&] { return process.canReadLine(); }, 30s);
        const QString line = QString::fromUtf8(process.readLine()).trimmed();
        if (line.startsWith(QStringLiteral("listening on "))) address = line.mid(13);
        QProcess issue;
        issue.start(QStringLiteral(TARVEX_SERVER_BINARY),
                    {QStringLiteral("--data-dir"), data.path(), QStringLiteral("--issue-token"),
                     QStringLiteral("e2e")});
        issue.waitForFinished(30000);
        token = QString::fromUtf8(issue.readAllStandardOutput()).trimmed();
    }
    ~Server() {
        process.terminate();
        process.waitForFinished(5000);
    }
    QTemporaryDir data;
    QProcess process;
    QString address;
    QString token;
};

struct Program {
    explicit Program(const Server& server) {
        qputenv("TARVEX_CONFIG_DIR", config.path().toUtf8());
        const QString api = QStringLiteral("http://") + server.address;
        qputenv("TARVEX_API_URL", api.toUtf8());
        qputenv("TARVEX_WS_URL", (QStringLiteral("ws://") + server.address + QStringLiteral("/ws")).toUtf8());
        qputenv("TARVEX_AUTH_URL", (api + QStringLiteral("/auth/")).toUtf8());
        auto preferences = std::make_shared<PreferencesStore>(PreferencesStore::defaultFilePath());
        preferences->setString(LocalizationService::kLanguageKey, QStringLiteral("en"));
        auto secrets = std::make_shared<KeychainSecretStore>(QStringLiteral("tarvex-e2e"), preferences);
        host::HostBackends backends = host::platformBackends();
        backends.globalHotkeys = [] { return std::make_unique<RecordingGlobalHotkeys>(); };
        backends.tray = [this] { return std::make_unique<FakeTrayFacility>(journal); };
        backends.quit = [](int) {};
        const QStringList arguments{QStringLiteral("tarvex"),
                                    QStringLiteral("tarvex://auth/callback?token=") + server.token};
        runtime = std::make_unique<host::HostRuntime>(arguments, std::move(backends), preferences,
                                                      std::move(secrets));
        runtime->createMainWindow();
        runUntil([&] { return overlay() && overlay()->isVisible(); }, 30s);
    }
    ~Program() {
        runtime.reset();
        drainEvents(20);
    }
    OverlayPage* overlay() const {
        WindowInstance* main = runtime->instance(0);
        return main && main->window() ? main->window()->findChild<OverlayPage*>() : nullptr;
    }
    SubwindowRoot* root(WindowKind kind) const {
        for (const WindowDescription& d : runtime->facility().windows()) {
            WindowInstance* instance = runtime->instance(d.id);
            if (!instance || !instance->window()) continue;
            auto* r = instance->window()->findChild<SubwindowRoot*>();
            if (r && r->windowArgs().kind() == kind) return r;
        }
        return nullptr;
    }
    // A real pointer click in the middle of a control.
    static void click(QWidget* control) {
        const QPoint at = control->mapToGlobal(control->rect().center());
        xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                 QStringLiteral("click"), QStringLiteral("1")});
    }

    QTemporaryDir config;
    Journal journal;
    std::unique_ptr<host::HostRuntime> runtime;
};

// Speaks a sentence into the sink that stands for the other side of the call.
bool playSpeech(const QString& text) {
    const QString wav = QDir::tempPath() + QStringLiteral("/tarvex-overlay-e2e.wav");
    runTool(QStringLiteral("espeak-ng"), {QStringLiteral("-s"), QStringLiteral("140"),
                                          QStringLiteral("-w"), wav, text});
    QProcess play;
    play.start(QStringLiteral("paplay"),
               {QStringLiteral("--device=") + qEnvironmentVariable("TARVEX_PULSE_SYSTEM_SINK",
                                                                   QStringLiteral("tarvex_system")),
                wav});
    return runUntil([&] { return play.state() == QProcess::NotRunning; }, 60s) &&
           play.exitCode() == 0;
}

}  // namespace

TEST(OverlayInterviewX11, ClickStartSpeechAnswerWindowAndStop) {
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER")) GTEST_SKIP() << "no private PulseAudio session";
    Server server;
    ASSERT_FALSE(server.address.isEmpty());
    ASSERT_FALSE(server.token.isEmpty());
    Program program(server);
    OverlayPage* page = program.overlay();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(runUntil([&] { return page->signInNotice()->isHidden(); }, 10s))
        << "signed in through the deep link";
    screenshot(QStringLiteral("1-idle"));

    Program::click(page->primaryButton());
    ASSERT_TRUE(runUntil([&] { return page->getAnswerButton()->isEnabled(); }, 30s))
        << "the click starts the interview";
    EXPECT_EQ(page->primaryButton()->label(), QStringLiteral("Stop"));
    screenshot(QStringLiteral("2-listening"));

    // Speech until the recogniser has given at least one line (it needs a pause to cut a segment).
    bool heard = false;
    for (int round = 0; round < 4 && !heard; ++round) {
        ASSERT_TRUE(playSpeech(QStringLiteral(
            "Tell me about the last project you worked on. What was the hardest problem there?")));
        heard = runUntil([&] { return !page->transcriptCard()->entries().empty(); }, 15s);
    }
    ASSERT_TRUE(heard) << "speech in the call shows up as transcript lines";
    EXPECT_FALSE(page->transcriptCard()->entries().front().text.trimmed().isEmpty());
    EXPECT_FALSE(page->transcriptCard()->countText().isEmpty());
    screenshot(QStringLiteral("3-transcript"));

    Program::click(page->getAnswerButton());
    ASSERT_TRUE(runUntil(
        [&] {
            SubwindowRoot* answer = program.root(WindowKind::answer);
            return answer && answer->window()->isVisible();
        },
        30s))
        << "get hint opens the answer window";
    SubwindowRoot* answer = program.root(WindowKind::answer);
    // Right of the overlay, pulled back into the work area: beside it at the overlay's top.
    ASSERT_TRUE(runUntil([&] { return answer->window()->y() == page->window()->y(); }, 10s));
    const QRect work = page->screen()->availableGeometry();
    EXPECT_EQ(answer->window()->x(),
              std::min(page->window()->x() + 380 + 12, work.right() + 1 - 560));
    EXPECT_EQ(answer->titleRow()->title(), QStringLiteral("Hint")) << "in the chosen language";
    ASSERT_TRUE(runUntil([&] { return !answer->stateMap().value("currentAnswer", "").empty(); }, 60s))
        << "the offline engine's answer reaches the answer window";
    screenshot(QStringLiteral("4-answer"));

    // At the right edge the answer window covers the overlay; the user closes it first.
    Program::click(answer->titleRow()->closeButton());
    ASSERT_TRUE(runUntil([&] { return !answer->window()->isVisible(); }, 10s));
    Program::click(page->primaryButton());
    ASSERT_TRUE(runUntil([&] { return !page->getAnswerArea()->isRevealed(); }, 30s))
        << "a second click stops";
    EXPECT_EQ(page->primaryButton()->label(), QStringLiteral("Start interview"));
    screenshot(QStringLiteral("5-stopped"));
}
