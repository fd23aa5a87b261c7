#include "qt_screen_info.h"

#include <QGuiApplication>
#include <QScreen>

namespace tarvex {

std::optional<DisplayInfo> QtScreenInfo::primaryDisplay() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return std::nullopt;
    const QRect work = screen->availableGeometry();
    DisplayInfo info{screen->geometry().size(), std::nullopt, std::nullopt};
    if (work.isValid()) {
        info.visibleSize = work.size();
        info.visiblePosition = work.topLeft();
    }
    return info;
}

}  // namespace tarvex
