#pragma once

#include "app/platform/channels/value.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace tarvex {

class AuthService;
class HotkeySettingsStore;
class LocalizationService;
class MultiWindowService;

// The main window's one handler for calls from subwindows: sign-in, sign-out and the UI language
// itself, the hotkey calls by their rules, everything else to the subwindow manager.
class MainWindowCallHandler {
public:
    struct Services {
        AuthService* auth = nullptr;
        LocalizationService* localization = nullptr;
        MultiWindowService* windows = nullptr;
        HotkeySettingsStore* hotkeys = nullptr;
        // Registers the hotkeys again after a binding changed; nothing until there is a
        // registration to restart.
        std::function<QCoro::Task<>()> restartHotkeys;
    };

    explicit MainWindowCallHandler(Services services);

    QCoro::Task<Value> handle(QString method, Value argument);

private:
    Services services_;
};

}  // namespace tarvex
