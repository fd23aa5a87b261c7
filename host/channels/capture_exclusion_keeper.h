#pragma once

#include "host/backends/capture_protection_backend.h"

#include <QObject>

#include <map>
#include <memory>
#include <optional>

class QWidget;

namespace tarvex::host {

// Keeps the capture exclusion our windows asked for in force. Windows drops a window's display
// affinity with its native window, and users report windows reappearing in screen shares after
// being hidden and shown again; so the affinity is set again after every show, every return from
// minimised and every re-creation of the native window. Top-level windows of ours that never asked
// themselves (menus, the region selection, dialogs) follow the last request any window made.
class CaptureExclusionKeeper final : public QObject {
    Q_OBJECT
public:
    // Watches every window of the application from now on.
    explicit CaptureExclusionKeeper(std::shared_ptr<CaptureProtectionBackend> backend,
                                    QObject* parent = nullptr);
    ~CaptureExclusionKeeper() override;

    // Sets the window's affinity now and keeps it; whether the platform accepted it.
    bool request(QWidget* window, std::uint32_t affinity);
    // Whether the window is kept out of capture right now, as read back from the platform.
    bool isExcluded(QWidget* window) const;
    // What the window is kept at, if anything.
    std::optional<std::uint32_t> wanted(const QWidget* window) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply(QWidget* window, std::uint32_t affinity);

    std::shared_ptr<CaptureProtectionBackend> backend_;
    std::map<const QObject*, std::uint32_t> requested_;
    std::optional<std::uint32_t> lastRequest_;
};

}  // namespace tarvex::host
