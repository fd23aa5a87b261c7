#pragma once

#include "app/desktop/desktop_shortcuts.h"
#include "app/platform/tray/tray_facility.h"

#include <QList>
#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>

namespace tarvex {

// The tray icon and its menu: the way back to a hidden overlay, the main actions, and quit. The
// labels are fixed texts that do not follow the UI language.
class TrayService : public QObject {
    Q_OBJECT
public:
    static inline const QString kIconPath = QStringLiteral(":/tarvex/tray/tray_icon.png");
    static inline const QString kToolTip = QStringLiteral("Tarvex");

    // `quit` ends the process with the given exit code.
    TrayService(TrayFacility& tray, DesktopShortcuts& shortcuts, std::function<void(int)> quit,
                QObject* parent = nullptr);
    ~TrayService() override;

    QCoro::Task<> start(ShortcutTargets targets);
    QCoro::Task<> stop();
    bool isStarted() const { return started_; }
    // The menu last handed to the tray.
    const QList<TrayMenuItem>& menu() const { return menu_; }

    QCoro::Task<> handleMenuClick(QString key);
    // Whether the desktop has a tray for the icon right now; without one, nothing but quitting
    // is left to end the program from its windows.
    bool trayAvailable() const;
    // The tray's Quit: stops everything the session runs, removes the icon, ends with code 0.
    QCoro::Task<> quit();

private:
    void onTrayEvent(const TrayEvent& event);
    QList<TrayMenuItem> buildMenu();
    void stopNow();

    TrayFacility& tray_;
    DesktopShortcuts& shortcuts_;
    std::function<void(int)> quit_;
    bool started_ = false;
    ShortcutTargets targets_;
    QList<TrayMenuItem> menu_;
    int nextItemId_ = 1;
};

}  // namespace tarvex
