#pragma once

#include "app/desktop/desktop_shortcuts.h"
#include "app/platform/hotkeys/hot_key.h"

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace tarvex {

class GlobalHotkeys;
class HotkeySettingsStore;
struct HotkeyBinding;

// Ctrl+Shift+S (the primary action) and Ctrl+Shift+V (the capture-exclusion check): not stored,
// not shown, not changeable.
inline constexpr qint64 kUsageKeyS = 0x00070016;
inline constexpr qint64 kUsageKeyV = 0x00070019;

// The main window's six system-wide hotkeys: the four bindings the user chooses and the two fixed
// ones. A combination the system refuses is logged and left out; the others still work.
class HotkeysService : public QObject {
    Q_OBJECT
public:
    HotkeysService(GlobalHotkeys& hotkeys, const HotkeySettingsStore& bindings,
                   DesktopShortcuts& shortcuts, QObject* parent = nullptr);
    ~HotkeysService() override;

    // Registers the six hotkeys, in a fixed order; does nothing while started.
    QCoro::Task<> start(ShortcutTargets targets);
    // Releases what start registered; does nothing while stopped.
    QCoro::Task<> stop();
    bool isStarted() const { return started_; }
    // The hotkeys the system accepted, in registration order.
    const QList<HotKey>& registered() const { return registered_; }

    // "{id=…, usage=0x0007000B, modifiers=control+shift, scope=system}"
    static QString describe(const HotKey& hotKey);

private:
    void registerOne(const HotkeyBinding& binding, const char* name,
                     std::function<QCoro::Task<>(ShortcutTargets)> action, ShortcutTargets targets);
    void stopNow();

    GlobalHotkeys& hotkeys_;
    const HotkeySettingsStore& bindings_;
    DesktopShortcuts& shortcuts_;
    bool started_ = false;
    QList<HotKey> registered_;
};

}  // namespace tarvex
