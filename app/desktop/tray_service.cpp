#include "app/desktop/tray_service.h"

#include "app/desktop/subwindow_actions.h"
#include "app/session/interview_view_model.h"
#include "app/support/exception_text.h"
#include "app/support/log_categories.h"
#include "app/support/try_await.h"

#include <QPointer>

namespace tarvex {

namespace {

struct MenuEntry {
    const char* key;
    const char* label;
};

// In menu order; an entry without a key is a separator.
const MenuEntry kMenu[] = {
    {"toggle_overlay", "Показать / скрыть"},
    {"primary_action", "Start / Stop"},
    {"get_answer", "Получить подсказку"},
    {"smart_capture", "Smart Capture (Ctrl+E)"},
    {"verify_invisibility", "Verify invisibility (Ctrl+Shift+V)"},
    {nullptr, nullptr},
    {"open_answer", "Открыть Подсказку"},
    {"open_history", "Открыть Историю"},
    {"open_settings", "Открыть Settings"},
    {nullptr, nullptr},
    {"quit", "Выйти"},
};

void logIgnored(const char* what) {
    qCDebug(lcDesktop).noquote() << QStringLiteral("[tray] %1 failed: ").arg(QLatin1String(what)) +
                                        exceptionText(std::current_exception());
}

}  // namespace

TrayService::TrayService(TrayFacility& tray, DesktopShortcuts& shortcuts,
                         std::function<void(int)> quit, QObject* parent)
    : QObject(parent), tray_(tray), shortcuts_(shortcuts), quit_(std::move(quit)) {}

TrayService::~TrayService() {
    stopNow();
}

QList<TrayMenuItem> TrayService::buildMenu() {
    QList<TrayMenuItem> items;
    for (const MenuEntry& entry : kMenu) {
        TrayMenuItem item;
        item.id = nextItemId_++;
        if (entry.key) {
            item.key = QString::fromUtf8(entry.key);
            item.label = QString::fromUtf8(entry.label);
        } else {
            item.separator = true;
            item.disabled = true;
        }
        items << item;
    }
    return items;
}

QCoro::Task<> TrayService::start(ShortcutTargets targets) {
    if (started_) co_return;
    started_ = true;
    targets_ = targets;
    QPointer<TrayService> self(this);
    tray_.setListener([self](const TrayEvent& event) {
        if (self) self->onTrayEvent(event);
    });
    bool available = true;
    try {
        available = tray_.isAvailable();
    } catch (...) {
        logIgnored("asking for the system tray");
    }
    // The icon would have nowhere to go; the menu is still built, so a tray that appears later
    // gets a complete icon from the platform.
    if (!available)
        qCInfo(lcDesktop).noquote()
            << "[tray] no system tray on this desktop: the icon is not shown";
    try {
        tray_.setIcon(kIconPath);
    } catch (...) {
        logIgnored("setting the icon");
    }
    try {
        tray_.setToolTip(kToolTip);
    } catch (...) {
        logIgnored("setting the tooltip");
    }
    menu_ = buildMenu();
    try {
        tray_.setContextMenu(menu_);
    } catch (...) {
        logIgnored("setting the menu");
    }
}

QCoro::Task<> TrayService::stop() {
    stopNow();
    co_return;
}

void TrayService::stopNow() {
    if (!started_) return;
    started_ = false;
    tray_.setListener({});
    try {
        tray_.destroy();
    } catch (...) {
        logIgnored("removing the icon");
    }
    targets_ = {};
}

void TrayService::onTrayEvent(const TrayEvent& event) {
    switch (event.kind) {
        case TrayEventKind::leftMouseDown:
        case TrayEventKind::rightMouseDown:
            try {
                tray_.popUpContextMenu();
            } catch (...) {
                logIgnored("opening the menu");
            }
            return;
        case TrayEventKind::menuItemClick:
            for (const TrayMenuItem& item : menu_) {
                if (item.id == event.itemId) {
                    handleMenuClick(item.key);
                    return;
                }
            }
            return;
    }
}

QCoro::Task<> TrayService::handleMenuClick(QString key) {
    if (!started_) co_return;
    QPointer<TrayService> self(this);
    const ShortcutTargets targets = targets_;
    if (key == QLatin1String("toggle_overlay")) {
        co_await shortcuts_.toggleOverlay(targets);
    } else if (key == QLatin1String("primary_action")) {
        co_await shortcuts_.primaryAction(targets);
    } else if (key == QLatin1String("get_answer")) {
        co_await shortcuts_.getAnswer(targets);
    } else if (key == QLatin1String("smart_capture")) {
        co_await shortcuts_.smartCapture(targets);
    } else if (key == QLatin1String("verify_invisibility")) {
        co_await shortcuts_.verifyCaptureExclusion(targets);
    } else if (key == QLatin1String("open_answer")) {
        if (targets.windows) co_await targets.windows->openAnswer();
    } else if (key == QLatin1String("open_history")) {
        if (targets.windows) co_await targets.windows->openHistory();
    } else if (key == QLatin1String("open_settings")) {
        if (targets.windows) co_await targets.windows->openSettings();
    } else if (key == QLatin1String("quit")) {
        co_await quit();
    }
}

bool TrayService::trayAvailable() const {
    try {
        return tray_.isAvailable();
    } catch (...) {
        logIgnored("asking for the system tray");
        return false;
    }
}

QCoro::Task<> TrayService::quit() {
    QPointer<TrayService> self(this);
    QPointer<InterviewViewModel> session(targets_.session);
    if (session) {
        const TryResult<> stopped = co_await tryAwait(session->stopAll());
        if (!stopped.ok())
            qCDebug(lcDesktop).noquote()
                << "[tray] stopping the session failed: " + exceptionText(stopped.error);
    }
    if (!self) co_return;
    stopNow();
    qCInfo(lcDesktop).noquote() << "[tray] quit";
    if (quit_) quit_(0);
}

}  // namespace tarvex
