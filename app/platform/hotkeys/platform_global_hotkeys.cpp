#include "app/platform/hotkeys/platform_global_hotkeys.h"

#include "app/platform/hotkeys/native_hotkey_facility.h"

#include <QGuiApplication>

#include <stdexcept>

#ifdef TARVEX_HAVE_X11
#include "app/platform/hotkeys/x11_hotkey_grabber.h"

#include <QtGui/qguiapplication_platform.h>
#endif

namespace tarvex {

namespace {

class UnsupportedGlobalHotkeys final : public GlobalHotkeys {
public:
    explicit UnsupportedGlobalHotkeys(QString platform) : platform_(std::move(platform)) {}
    void unregisterAll() override {}
    void registerHotKey(const HotKey&, Handler) override {
        throw std::runtime_error("no global hotkeys on the platform \"" + platform_.toStdString() +
                                 "\"");
    }
    void unregisterHotKey(const HotKey&) override {}

private:
    QString platform_;
};

}  // namespace

std::unique_ptr<GlobalHotkeys> makePlatformGlobalHotkeys() {
#ifdef TARVEX_HAVE_X11
    if (qGuiApp && QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
            return std::make_unique<NativeHotkeyFacility>(
                std::make_unique<X11HotkeyGrabber>(x11->connection()));
    }
#endif
    return std::make_unique<UnsupportedGlobalHotkeys>(QGuiApplication::platformName());
}

}  // namespace tarvex
