#pragma once

#include "app/platform/tray/tray_facility.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace tarvex {

// The tray through QSystemTrayIcon. The menu is ours rather than the icon's own context menu, so
// that a left click can open it too and each button press opens it exactly once.
class QtTrayFacility final : public QObject, public TrayFacility {
    Q_OBJECT
public:
    explicit QtTrayFacility(QObject* parent = nullptr);
    ~QtTrayFacility() override;

    bool isAvailable() const override;
    void setListener(Listener listener) override;
    void setIcon(const QString& path) override;
    void setToolTip(const QString& text) override;
    void setContextMenu(const QList<TrayMenuItem>& items) override;
    void popUpContextMenu() override;
    void destroy() override;

private:
    QSystemTrayIcon& icon();

    std::unique_ptr<QSystemTrayIcon> icon_;
    std::unique_ptr<QMenu> menu_;
    Listener listener_;
};

}  // namespace tarvex
