#pragma once

#include <QPointer>

#include <qcoro/qcorotask.h>

namespace tarvex {

class MultiWindowService;

// What the tray, the hotkeys and smart capture do with the subwindows.
class SubwindowActions {
public:
    virtual ~SubwindowActions() = default;
    virtual QCoro::Task<> openAnswer() = 0;
    virtual QCoro::Task<> openHistory() = 0;
    virtual QCoro::Task<> openSettings() = 0;
    virtual QCoro::Task<> closeAllSubwindows() = 0;
};

// The subwindow manager's own operations.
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
