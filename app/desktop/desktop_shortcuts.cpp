#include "app/desktop/desktop_shortcuts.h"

#include "app/desktop/capture_protection_service.h"
#include "app/desktop/smart_capture_service.h"
#include "app/desktop/subwindow_actions.h"
#include "app/platform/window_manager/window_manager.h"
#include "app/session/interview_texts.h"
#include "app/session/interview_view_model.h"
#include "app/support/exception_text.h"
#include "app/support/log_categories.h"
#include "app/support/try_await.h"

#include <QPointer>

namespace tarvex {

namespace texts = interview_texts;

DesktopShortcuts::DesktopShortcuts(WindowManager& mainWindow,
                                   const CaptureProtectionService& captureProtection,
                                   QObject* parent)
    : QObject(parent), mainWindow_(mainWindow), captureProtection_(captureProtection) {}

QCoro::Task<> DesktopShortcuts::toggleOverlay(ShortcutTargets targets) {
    QPointer<DesktopShortcuts> self(this);
    bool visible = false;
    try {
        visible = mainWindow_.isVisible();
        if (!visible) {
            mainWindow_.show();
            mainWindow_.focus();
        }
    } catch (...) {
        qCDebug(lcDesktop).noquote()
            << "[overlay] toggle failed: " + exceptionText(std::current_exception());
        co_return;
    }
    if (!visible) {
        try {
            mainWindow_.setAlwaysOnTop(true);
        } catch (...) {
            qCDebug(lcDesktop).noquote()
                << "[overlay] always on top failed: " + exceptionText(std::current_exception());
        }
        co_return;
    }
    if (targets.windows) {
        const TryResult<> closed = co_await tryAwait(targets.windows->closeAllSubwindows());
        if (!self) co_return;
        if (!closed.ok())
            qCDebug(lcDesktop).noquote()
                << "[overlay] closing the subwindows failed: " + exceptionText(closed.error);
    }
    try {
        mainWindow_.hide();
    } catch (...) {
        qCDebug(lcDesktop).noquote()
            << "[overlay] hide failed: " + exceptionText(std::current_exception());
    }
}

QCoro::Task<> DesktopShortcuts::primaryAction(ShortcutTargets targets) {
    QPointer<InterviewViewModel> session(targets.session);
    if (session) co_await session->togglePrimaryAction();
}

QCoro::Task<> DesktopShortcuts::getAnswer(ShortcutTargets targets) {
    QPointer<DesktopShortcuts> self(this);
    QPointer<InterviewViewModel> session(targets.session);
    if (!session || session->appMode() != AppMode::interview || session->isAnswerLoading())
        co_return;
    if (targets.windows) co_await targets.windows->openAnswer();
    if (!self || !session) co_return;
    session->requestAnswerFromGetAnswerButton();
}

QCoro::Task<> DesktopShortcuts::dictationToggle(ShortcutTargets targets) {
    QPointer<InterviewViewModel> session(targets.session);
    if (!session || session->appMode() != AppMode::whisper) co_return;
    co_await session->togglePrimaryAction();
}

QCoro::Task<> DesktopShortcuts::smartCapture(ShortcutTargets targets) {
    QPointer<InterviewViewModel> session(targets.session);
    QPointer<SmartCaptureService> capture(targets.smartCapture);
    if (!session || !capture || session->appMode() != AppMode::interview) co_return;
    co_await capture->captureRegionAndRequestAnswer(targets.windows, session.data());
}

QCoro::Task<> DesktopShortcuts::verifyCaptureExclusion(ShortcutTargets targets) {
    QPointer<DesktopShortcuts> self(this);
    QPointer<InterviewViewModel> session(targets.session);
    const std::optional<bool> excluded = co_await captureProtection_.isExcludedFromCapture();
    if (!self || !session) co_return;
    const QString status = !excluded   ? texts::kCaptureVerifyUnsupported
                           : *excluded ? texts::kCaptureExcluded
                                       : texts::kCaptureNotExcluded;
    qCInfo(lcDesktop).noquote() << "[capture_protection] check: " + status;
    session->setStatusMessage(status);
}

}  // namespace tarvex
