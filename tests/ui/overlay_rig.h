#pragma once

// The overlay with the main window's real session, sign-in and subwindow manager. Subwindows are
// probes that answer every call with "ok" and record it; timers fire only when a test says so.

#include "app/server_link/auth_service.h"
#include "app/ui/overlay/overlay_page.h"
#include "app/windowing/multi_window_service.h"
#include "tests/support/await.h"
#include "tests/support/probe_windows.h"
#include "tests/support/timer_hub.h"

#include <memory>

namespace tarvex::test {

struct OverlayRig : ProbeWindows {
    explicit OverlayRig(bool signedIn = true, const QString& locale = QStringLiteral("en-US"))
        : ProbeWindows(signedIn, locale) {
        await(localization.ensureLoaded());
        mainWindow.setPosition(QPoint(500, 100));
        mainWindow.resizeTo(QSize(380, 700));
        mainWindow.visible = true;
        screen.display = DisplayInfo{QSize(1920, 1080), QSize(1920, 1040), QPoint(0, 0)};
        windows = std::make_unique<MultiWindowService>(
            windowServices(serviceTimers, [] { return qint64(0); }));
        windows->attachViewModel(rig.vm.get());
        await(windows->initForCurrentEngine());

        ui::OverlayServices o;
        o.model = rig.vm.get();
        o.auth = &auth;
        o.tokens = &rig.tokens;
        o.windows = windows.get();
        o.localization = &localization;
        o.window = &mainWindow;
        o.copyToClipboard = [this](const QString& text) { clipboard << text; };
        o.makeTimer = [this] { return std::make_unique<TimerHub::Timer>(pageTimers); };
        o.trayAvailable = [this] { return trayPresent; };
        o.quit = [this] {
            ++quits;
            journal.add(QStringLiteral("quit"));
            return finished();
        };
        page = std::make_unique<ui::OverlayPage>(std::move(o));
        page->resize(380, 700);
        page->show();
        drainEvents();
    }
    ~OverlayRig() {
        page.reset();
        windows.reset();
    }

    static QCoro::Task<> finished() { co_return; }

    AuthService auth{rig.tokens, opener};
    TimerHub serviceTimers;
    TimerHub pageTimers;
    QStringList clipboard;
    // Whether the desktop offers a tray, and how often the program was told to quit.
    bool trayPresent = true;
    int quits = 0;
    std::unique_ptr<MultiWindowService> windows;
    std::unique_ptr<ui::OverlayPage> page;
};

}  // namespace tarvex::test
