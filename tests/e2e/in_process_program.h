#pragma once

// The real program in-process, with its window instances as `tarvex` runs them, against a real
// tarvex-server on loopback: for the real-window tests and the interview benchmark. Only the
// global hotkeys and the tray are fakes (and the microphone, when asked).

#include "app/localization/localization_service.h"
#include "app/platform/preferences/preferences_store.h"
#include "app/platform/secrets/keychain_secret_store.h"
#include "app/platform/window_manager/instance_window.h"
#include "app/ui/overlay/overlay_page.h"
#include "app/ui/windows/subwindow_root.h"
#include "host/host_runtime.h"
#include "tests/e2e/x11_run.h"
#include "tests/support/fake_desktop.h"
#include "tests/support/fake_hotkeys.h"
#include "tests/support/fake_microphone_recorder.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

namespace tarvex::test {

// tarvex-server with one account, on a free loopback port of its own choosing.
struct TarvexServerProcess {
    explicit TarvexServerProcess(const QStringList& extraArguments = {}) {
        using namespace std::chrono_literals;
        QProcess create;
        create.start(
            QStringLiteral(TARVEX_SERVER_BINARY),
            {QStringLiteral("--data-dir"), data.path(), QStringLiteral("--create-user"), user});
        create.write(password.toUtf8() + '\n');
        create.closeWriteChannel();
        create.waitForFinished(30000);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(QStringLiteral(TARVEX_SERVER_BINARY),
                      QStringList{QStringLiteral("--data-dir"), data.path(),
                                  QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")} +
                          extraArguments);
        runUntil([&] { return process.canReadLine(); }, 30s);
        const QString line = QString::fromUtf8(process.readLine()).trimmed();
        if (line.startsWith(QStringLiteral("listening on "))) address = line.mid(13);
    }
    ~TarvexServerProcess() {
        process.terminate();
        process.waitForFinished(5000);
    }
    // A fresh session token for the account, as the browser sign-in would hand it over.
    QString token() const {
        QProcess issue;
        issue.start(
            QStringLiteral(TARVEX_SERVER_BINARY),
            {QStringLiteral("--data-dir"), data.path(), QStringLiteral("--issue-token"), user});
        issue.waitForFinished(30000);
        return QString::fromUtf8(issue.readAllStandardOutput()).trimmed();
    }
    QString url(const QString& path) const { return QStringLiteral("http://") + address + path; }
    QString wsUrl() const { return QStringLiteral("ws://") + address + QStringLiteral("/ws"); }
    // The deep link the browser hands back after signing in.
    QString signInLink() const { return QStringLiteral("tarvex://auth/callback?token=") + token(); }

    QTemporaryDir data;
    QString user = QStringLiteral("e2e-user");
    QString password = QStringLiteral("a long e2e password");
    QProcess process;
    QString address;
};

struct InProcessProgramOptions {
    QString apiUrl;
    QString wsUrl;
    // The command line, the program's name first (a deep link may follow).
    QStringList arguments{QStringLiteral("tarvex")};
    bool fakeMicrophone = false;
    // Waits until the eight hidden subwindows made ahead of use exist.
    bool waitForPrewarm = false;
    // Stores what a user would have set in an earlier run, before the program starts.
    std::function<void(const std::shared_ptr<PreferencesStore>&)> prepare;
};

class InProcessProgram {
public:
    explicit InProcessProgram(const InProcessProgramOptions& options) {
        using namespace std::chrono_literals;
        qputenv("TARVEX_CONFIG_DIR", config.path().toUtf8());
        qputenv("TARVEX_API_URL", options.apiUrl.toUtf8());
        qputenv("TARVEX_WS_URL", options.wsUrl.toUtf8());
        qputenv("TARVEX_AUTH_URL", (options.apiUrl + QStringLiteral("/auth/")).toUtf8());
        preferences = std::make_shared<PreferencesStore>(PreferencesStore::defaultFilePath());
        preferences->setString(LocalizationService::kLanguageKey, QStringLiteral("en"));
        if (options.prepare) options.prepare(preferences);
        auto secrets =
            std::make_shared<KeychainSecretStore>(QStringLiteral("tarvex-e2e"), preferences);
        host::HostBackends backends = host::platformBackends();
        if (options.fakeMicrophone)
            backends.microphoneRecorder = [] { return std::make_unique<FakeMicrophoneRecorder>(); };
        backends.globalHotkeys = [] { return std::make_unique<RecordingGlobalHotkeys>(); };
        backends.tray = [this] {
            auto made = std::make_unique<FakeTrayFacility>(journal);
            tray = made.get();
            return made;
        };
        backends.quit = [](int) {};
        runtime = std::make_unique<host::HostRuntime>(options.arguments, std::move(backends),
                                                      preferences, std::move(secrets));
        runtime->createMainWindow();
        runUntil([&] { return overlay() && overlay()->isVisible(); }, 30s);
        if (options.waitForPrewarm) {
            runUntil([&] { return runtime->facility().windows().size() >= 9; }, 30s);
            QElapsedTimer settle;
            settle.start();
            runUntil([&] { return settle.elapsed() > 1000; });
        }
    }
    ~InProcessProgram() {
        runtime.reset();
        drainEvents(20);
    }

    ui::OverlayPage* overlay() const {
        WindowInstance* main = runtime->instance(0);
        return main && main->window() ? main->window()->findChild<ui::OverlayPage*>() : nullptr;
    }
    ui::SubwindowRoot* root(WindowKind kind) const {
        for (const WindowDescription& d : runtime->facility().windows()) {
            WindowInstance* instance = runtime->instance(d.id);
            if (!instance || !instance->window()) continue;
            auto* r = instance->window()->findChild<ui::SubwindowRoot*>();
            if (r && r->windowArgs().kind() == kind) return r;
        }
        return nullptr;
    }
    template <typename Body>
    Body* body(WindowKind kind) const {
        ui::SubwindowRoot* r = root(kind);
        return r ? qobject_cast<Body*>(r->body()) : nullptr;
    }
    bool shown(WindowKind kind) const {
        ui::SubwindowRoot* r = root(kind);
        return r && r->window()->isVisible();
    }
    // A real pointer click in the middle of a control.
    static void click(QWidget* control) {
        const QPoint at = control->mapToGlobal(control->rect().center());
        xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                 QStringLiteral("click"), QStringLiteral("1")});
    }

    QTemporaryDir config;
    Journal journal;
    // The main window's tray icon, once it exists.
    FakeTrayFacility* tray = nullptr;
    std::shared_ptr<PreferencesStore> preferences;
    std::unique_ptr<host::HostRuntime> runtime;
};

}  // namespace tarvex::test
