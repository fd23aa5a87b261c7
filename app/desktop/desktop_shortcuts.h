#pragma once

#include <QObject>

#include <qcoro/qcorotask.h>

namespace tarvex {

class CaptureProtectionService;
class InterviewViewModel;
class SmartCaptureService;
class SubwindowActions;
class WindowManager;

// What a shortcut acts on; owned by the main window's service graph.
struct ShortcutTargets {
    SubwindowActions* windows = nullptr;
    SmartCaptureService* smartCapture = nullptr;
    InterviewViewModel* session = nullptr;
};

// The actions that both the global hotkeys and the tray menu offer, so that each does exactly
// the same from either place. None of them fails towards its caller.
class DesktopShortcuts : public QObject {
    Q_OBJECT
public:
    DesktopShortcuts(WindowManager& mainWindow, const CaptureProtectionService& captureProtection,
                     QObject* parent = nullptr);

    // Hidden: show, focus and keep on top. Visible: close the subwindows, then hide.
    QCoro::Task<> toggleOverlay(ShortcutTargets targets);
    // Starts or stops an interview or a dictation, by the current mode.
    QCoro::Task<> primaryAction(ShortcutTargets targets);
    // In interview mode with no answer loading: the answer window, then an answer request.
    QCoro::Task<> getAnswer(ShortcutTargets targets);
    // In dictation mode: the primary action.
    QCoro::Task<> dictationToggle(ShortcutTargets targets);
    // In interview mode: a screen region sent with an answer request.
    QCoro::Task<> smartCapture(ShortcutTargets targets);
    // Asks whether the main window is kept out of screen capture and says so in the status line.
    QCoro::Task<> verifyCaptureExclusion(ShortcutTargets targets);

private:
    WindowManager& mainWindow_;
    const CaptureProtectionService& captureProtection_;
};

}  // namespace tarvex
