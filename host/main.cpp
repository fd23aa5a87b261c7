// The tarvex program: starts the process, creates the main window and runs the
// event loop until the main window is destroyed or the program is asked to quit.

#include "app/platform/preferences/preferences_store.h"
#include "app/platform/secrets/keychain_secret_store.h"
#include "app/support/log_categories.h"
#include "app/ui/windows/subwindow_body_factory.h"
#include "common/unix_signal_quit.h"
#include "common/version.h"
#include "host/host_runtime.h"
#include "host/sign_in_handover.h"

#include <QApplication>
#include <QIcon>

#ifdef Q_OS_WIN
#include "host/windows/win_process_setup.h"
#endif

namespace {

QStringList programArguments(int argc, char** argv) {
    QStringList args;
#ifdef Q_OS_WIN
    (void)argc;
    (void)argv;
    // The wide command line, split by the system's rules, without the program path.
    for (const std::string& a : tarvex::host::commandLineArgumentsUtf8())
        args << QString::fromUtf8(a.data(), qsizetype(a.size()));
#else
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
#endif
    return args;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef Q_OS_WIN
    tarvex::host::attachParentConsole();
    tarvex::host::ComApartment com;
#endif
    QStringList arguments = programArguments(argc, argv);
#ifndef Q_OS_WIN
    // Copied above; other local users must not read the token from the command line.
    tarvex::host::hideSignInTokensInArguments(argc, argv);
#endif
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
