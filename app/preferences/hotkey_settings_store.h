#pragma once

#include "app/platform/channels/value.h"
#include "app/preferences/hotkey_action.h"
#include "app/preferences/hotkey_binding.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace tarvex {

// The member of a binding in the snapshot that holds its shown text ("Ctrl+Shift+H").
inline constexpr char kHotkeyDisplayKey[] = "display";

class PreferencesStore;

// The user's key combinations, one preference key per action holding the
// binding's stored form as JSON text. Nothing is cached: other window
// instances share the preferences.
class HotkeySettingsStore {
public:
    static inline const QString kKeyPrefix = QStringLiteral("tarvex.hotkey.");

    explicit HotkeySettingsStore(std::shared_ptr<PreferencesStore> preferences);

    // Takes the preferences handle; a second call does nothing. Before it, reads
    // give the defaults and writes and resets are skipped.
    QCoro::Task<> init();
    bool isInitialized() const { return initialized_; }

    // Ctrl+Shift+H, Ctrl+E, Ctrl+B and Ctrl+D.
    static HotkeyBinding defaultBinding(HotkeyAction action);
    static QString keyFor(HotkeyAction action);

    // The stored binding; the default when nothing usable is stored.
    HotkeyBinding read(HotkeyAction action) const;
    // A refused write throws std::runtime_error.
    QCoro::Task<> write(HotkeyAction action, HotkeyBinding binding);
    // Removes the stored value, so read gives the default again.
    QCoro::Task<> reset(HotkeyAction action);

    // Action name → {"usbHidUsage", "ctrl", "shift", "alt", "meta", "display"},
    // for every action in order: what the hotkeys window shows.
    ValueMap snapshot() const;

private:
    PreferencesStore* handle() const;

    std::shared_ptr<PreferencesStore> preferences_;
    bool initialized_ = false;
};

}  // namespace tarvex
