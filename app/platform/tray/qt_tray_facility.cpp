#include "app/platform/tray/qt_tray_facility.h"

#include <QCursor>
#include <QFile>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

#include <stdexcept>

// The icon is compiled into this static library; its resource must be registered by hand.
static void initTrayResources() {
    Q_INIT_RESOURCE(tray);
}

namespace tarvex {

QtTrayFacility::QtTrayFacility(QObject* parent) : QObject(parent) {
    initTrayResources();
}

QtTrayFacility::~QtTrayFacility() = default;

bool QtTrayFacility::isAvailable() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

QSystemTrayIcon& QtTrayFacility::icon() {
    if (!icon_) {
        icon_ = std::make_unique<QSystemTrayIcon>();
        connect(icon_.get(), &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    if (!listener_) return;
                    if (reason == QSystemTrayIcon::Trigger)
                        listener_({TrayEventKind::leftMouseDown, 0});
                    else if (reason == QSystemTrayIcon::Context)
                        listener_({TrayEventKind::rightMouseDown, 0});
                });
    }
    return *icon_;
}

void QtTrayFacility::setListener(Listener listener) {
    listener_ = std::move(listener);
}

void QtTrayFacility::setIcon(const QString& path) {
    if (!QFile::exists(path)) throw std::runtime_error("no icon at " + path.toStdString());
    const QIcon image(path);
    if (image.isNull()) throw std::runtime_error("unreadable icon " + path.toStdString());
    QSystemTrayIcon& tray = icon();
    tray.setIcon(image);
    tray.show();
}

void QtTrayFacility::setToolTip(const QString& text) {
    icon().setToolTip(text);
}

void QtTrayFacility::setContextMenu(const QList<TrayMenuItem>& items) {
    auto menu = std::make_unique<QMenu>();
    for (const TrayMenuItem& item : items) {
        if (item.separator) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(item.label);
        action->setEnabled(!item.disabled);
        const int id = item.id;
        connect(action, &QAction::triggered, this, [this, id] {
            if (listener_) listener_({TrayEventKind::menuItemClick, id});
        });
    }
    menu_ = std::move(menu);
}

void QtTrayFacility::popUpContextMenu() {
    if (!menu_) return;
    menu_->popup(QCursor::pos());
    menu_->activateWindow();
}

void QtTrayFacility::destroy() {
    if (menu_) menu_->hide();
    if (icon_) icon_->hide();
    icon_.reset();
}

}  // namespace tarvex
