#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace tarvex {

// One entry of the tray's context menu.
struct TrayMenuItem {
    int id = 0;
    QString key;
    bool separator = false;
    QString label;
    bool disabled = false;

    friend bool operator==(const TrayMenuItem&, const TrayMenuItem&) = default;
};

enum class TrayEventKind { leftMouseDown, rightMouseDown, menuItemClick };

struct TrayEvent {
    TrayEventKind kind = TrayEventKind::leftMouseDown;
    // The item's id for a menu click.
    int itemId = 0;
};

// The icon in the system tray (the notification area on Windows) with its context menu.
// Operations throw std::runtime_error on a platform failure; callers decide what to ignore.
class TrayFacility {
public:
    using Listener = std::function<void(const TrayEvent&)>;

    virtual ~TrayFacility() = default;
    // Whether the desktop has a tray to put the icon in right now.
    virtual bool isAvailable() const = 0;
    // One listener; an empty one removes it.
    virtual void setListener(Listener listener) = 0;
    // Shows the icon from a file or resource path.
    virtual void setIcon(const QString& path) = 0;
    virtual void setToolTip(const QString& text) = 0;
    virtual void setContextMenu(const QList<TrayMenuItem>& items) = 0;
    // Opens the context menu at the pointer.
    virtual void popUpContextMenu() = 0;
    virtual void destroy() = 0;
};

}  // namespace tarvex
