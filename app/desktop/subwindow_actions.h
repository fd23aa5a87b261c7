#pragma once

#include <qcoro/qcorotask.h>

namespace tarvex {

// What the tray, the hotkeys and smart capture do with the subwindows.
class SubwindowActions {
public:
    virtual ~SubwindowActions() = default;
    virtual QCoro::Task<> openAnswer() = 0;
    virtual QCoro::Task<> openHistory() = 0;
    virtual QCoro::Task<> openSettings() = 0;
    virtual QCoro::Task<> closeAllSubwindows() = 0;
};

}  // namespace tarvex
