#include "main_window_bootstrap.h"

#include "app/desktop/desktop_shortcuts.h"
#include "app/desktop/hotkeys_service.h"
#include "app/desktop/tray_service.h"
#include "app/localization/localization_service.h"
#include "app/platform/multi_window/multi_window_facility.h"
#include "app/platform/window_manager/window_manager.h"
#include "app/service_graph.h"
#include "app/session/interview_view_model.h"
#include "app/support/exception_text.h"
#include "app/support/log_categories.h"
#include "app/window_instance.h"
#include "app/windowing/multi_window_service.h"

#include <QPointer>
#include <QTimer>

namespace tarvex {

namespace {

// A binding changed: stop and start again, so the new combination is registered at once.
QCoro::Task<> restartHotkeysOf(QPointer<MainWindowBootstrap> bootstrap) {
    if (!bootstrap) co_return;
    HotkeysService& hotkeys = bootstrap->services().hotkeys();
    co_await hotkeys.stop();
    if (!bootstrap) co_return;
    co_await hotkeys.start(bootstrap->shortcutTargets());
}

}  // namespace

MainWindowBootstrap::MainWindowBootstrap(ServiceGraph& graph, QObject* parent)
    : QObject(parent), graph_(graph) {
    try {
        WindowManager& window = graph_.instance().windowManager();
        window.setPreventClose(true);
        QPointer<MainWindowBootstrap> self(this);
        window.setEventListener([self](WindowEvent event) {
            if (!self) return;
            try {
                if (event == WindowEvent::close)
                    self->graph_.instance().windowManager().hide();
                else
                    self->graph_.windows().onMainWindowBoundsChanged();
            } catch (...) {
                qCDebug(lcStartup).noquote() << "[bootstrap] window event failed: " +
                                                    exceptionText(std::current_exception());
            }
        });
    } catch (...) {
        qCDebug(lcStartup).noquote()
            << "[bootstrap] window events unavailable: " + exceptionText(std::current_exception());
    }
}

MainWindowBootstrap::~MainWindowBootstrap() {
    try {
        graph_.instance().windowManager().setEventListener({});
    } catch (...) {
        qCDebug(lcStartup).noquote() << "[bootstrap] removing the listener failed: " +
                                            exceptionText(std::current_exception());
    }
    // Each stop is synchronous underneath; a failure of one does not keep the next from running.
    try {
        graph_.hotkeys().stop();
    } catch (...) {
        qCDebug(lcStartup).noquote() << "[bootstrap] stopping the hotkeys failed: " +
                                            exceptionText(std::current_exception());
    }
    try {
        graph_.tray().stop();
    } catch (...) {
        qCDebug(lcStartup).noquote()
            << "[bootstrap] stopping the tray failed: " + exceptionText(std::current_exception());
    }
    if (attached_) graph_.windows().detachViewModel();
}

ShortcutTargets MainWindowBootstrap::shortcutTargets() const {
    ShortcutTargets targets;
    targets.windows = &graph_.subwindowActions();
    targets.smartCapture = &graph_.smartCapture();
    targets.session = &graph_.viewModel();
    return targets;
}

void MainWindowBootstrap::start() {
    if (!attached_) {
        attached_ = true;
        graph_.windows().attachViewModel(&graph_.viewModel());
    }
    if (startScheduled_) return;
    startScheduled_ = true;
    QPointer<MainWindowBootstrap> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        [](QPointer<MainWindowBootstrap> bootstrap) -> QCoro::Task<> {
            try {
                co_await bootstrap->runStartSequence();
            } catch (...) {
                // A failed step ends the sequence: later steps, the handler among them, wait for
                // the next start of the program.
                qCWarning(lcStartup).noquote()
                    << "[bootstrap] start failed: " + exceptionText(std::current_exception());
            }
        }(self);
    });
}

QCoro::Task<> MainWindowBootstrap::runStartSequence() {
    QPointer<MainWindowBootstrap> self(this);
    co_await graph_.localization().ensureLoaded();
    if (!self) co_return;
    co_await graph_.windows().initForCurrentEngine();
    if (!self) co_return;
    co_await graph_.viewModel().loadVoiceSettingsFromStore();
    if (!self) co_return;
    co_await graph_.hotkeys().start(shortcutTargets());
    if (!self) co_return;
    co_await graph_.tray().start(shortcutTargets());
    if (!self) co_return;
    restartHotkeys = [self]() -> QCoro::Task<> { return restartHotkeysOf(self); };

    WindowInstance& instance = graph_.instance();
    MultiWindowFacility* facility = instance.context().facility.data();
    if (!facility || !instance.id()) co_return;
    MainWindowCallHandler::Services services;
    services.auth = &graph_.auth();
    services.localization = &graph_.localization();
    services.windows = &graph_.windows();
    services.hotkeys = &instance.hotkeySettingsStore();
    services.restartHotkeys = [self]() -> QCoro::Task<> {
        if (self && self->restartHotkeys) co_await self->restartHotkeys();
    };
    handler_ = std::make_shared<MainWindowCallHandler>(std::move(services));
    std::weak_ptr<MainWindowCallHandler> handler = handler_;
    facility->setMethodHandler(
        *instance.id(), [handler](QString method, Value argument) -> QCoro::Task<Value> {
            const auto live = handler.lock();
            if (!live) co_return Value();
            co_return co_await live->handle(std::move(method), std::move(argument));
        });
    started_ = true;
    emit ready();
}

}  // namespace tarvex
