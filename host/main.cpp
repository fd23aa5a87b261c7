// The tarvex program: starts the process, creates the main window and runs the
// event loop until the main window is destroyed or the program is asked to quit.

#include "app/platform/preferences/preferences_store.h"
#include "app/platform/secrets/keychain_secret_store.h"
#include "app/support/log_categories.h"
#include "app/ui/windows/subwindow_body_factory.h"
#include "common/unix_signal_quit.h"
#include "common/version.h"
#include "host/host_runtime.h"
#include "host/start/process_start.h"
#include "host/start/sign_in_handover.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv) {
    const tarvex::host::ProcessStart process(argc, argv);
    QStringList arguments;
    for (const std::string& a : process.arguments())
        arguments << QString::fromUtf8(a.data(), qsizetype(a.size()));
    const QString handedOver = tarvex::host::takeSignInTokenFromEnvironment();
    if (!handedOver.isEmpty()) arguments << handedOver;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tarvex"));
    QApplication::setApplicationVersion(QString::fromLatin1(tarvex::kVersionWithBuild));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/tarvex/tarvex.png")));
    // Closing a window only hides it; the program ends with the main window or on quit.
    QApplication::setQuitOnLastWindowClosed(false);

    // A window kind without its screen would open empty: refuse to start instead.
    if (const QString problem = tarvex::ui::bodyTableProblem(tarvex::ui::subwindowBodies());
        !problem.isEmpty()) {
        qCCritical(lcStartup).noquote() << "[startup] " + problem;
        return 1;
    }

    auto preferences =
        std::make_shared<tarvex::PreferencesStore>(tarvex::PreferencesStore::defaultFilePath());
    auto secrets =
        std::make_shared<tarvex::KeychainSecretStore>(QStringLiteral("tarvex"), preferences);

    tarvex::host::HostRuntime runtime(arguments, tarvex::host::platformBackends(), preferences,
                                      secrets);
    QObject::connect(&runtime, &tarvex::host::HostRuntime::mainWindowDestroyed, &app,
                     [] { QCoreApplication::exit(0); });
    tarvex::quitOnTerminationSignals();

    if (!runtime.createMainWindow()) return 1;
    return app.exec() == 0 ? 0 : 1;
}
