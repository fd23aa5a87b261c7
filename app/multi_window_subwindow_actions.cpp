#include "app/multi_window_subwindow_actions.h"

#include "app/windowing/multi_window_service.h"

namespace tarvex {

MultiWindowSubwindowActions::MultiWindowSubwindowActions(MultiWindowService* windows)
    : windows_(windows) {}

QCoro::Task<> MultiWindowSubwindowActions::openAnswer() {
    if (windows_) co_await windows_->openAnswer();
}

QCoro::Task<> MultiWindowSubwindowActions::openHistory() {
    if (windows_) co_await windows_->openHistory();
}

QCoro::Task<> MultiWindowSubwindowActions::openSettings() {
    if (windows_) co_await windows_->openSettings();
}

QCoro::Task<> MultiWindowSubwindowActions::closeAllSubwindows() {
    if (windows_) co_await windows_->closeAllSubwindows();
}

}  // namespace tarvex
