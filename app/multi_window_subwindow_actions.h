#pragma once

#include "app/desktop/subwindow_actions.h"

#include <QPointer>

namespace tarvex {

class MultiWindowService;

// The subwindow manager's own operations, as the desktop controllers see them. It lives with the
// service graph so that desktop code never reaches up to the subwindow manager.
class MultiWindowSubwindowActions final : public SubwindowActions {
public:
    explicit MultiWindowSubwindowActions(MultiWindowService* windows);

    QCoro::Task<> openAnswer() override;
    QCoro::Task<> openHistory() override;
    QCoro::Task<> openSettings() override;
    QCoro::Task<> closeAllSubwindows() override;

private:
    QPointer<MultiWindowService> windows_;
};

}  // namespace tarvex
