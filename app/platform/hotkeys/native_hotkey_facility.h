#pragma once

#include "app/platform/hotkeys/global_hotkeys.h"
#include "app/platform/hotkeys/hotkey_grabber.h"

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <map>
#include <memory>

namespace tarvex {

// Global hotkeys over the operating system's grabber: one grab per hotkey, presses read from the
// application's native events and handed to the handler from the event loop, so a handler never
// runs inside the platform's event dispatch.
class NativeHotkeyFacility final : public QObject,
                                   public GlobalHotkeys,
                                   public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit NativeHotkeyFacility(std::unique_ptr<HotkeyGrabber> grabber,
                                  QObject* parent = nullptr);
    ~NativeHotkeyFacility() override;

    void unregisterAll() override;
    void registerHotKey(const HotKey& hotKey, Handler onPressed) override;
    void unregisterHotKey(const HotKey& hotKey) override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct Registration {
        HotKey hotKey;
        KeyChord chord;
        Handler onPressed;
    };

    void firePressed(int id);

    std::unique_ptr<HotkeyGrabber> grabber_;
    std::map<int, Registration> registrations_;
    // Windows accepts ids up to 0xBFFF for applications; they are reused after a release.
    int nextId_ = 1;
    bool filterInstalled_ = false;
};

}  // namespace tarvex
