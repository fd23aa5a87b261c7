#pragma once

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace tarvex {

class InterviewViewModel;
class RegionCapture;
class SubwindowActions;
class WindowManager;

// Sends a screen region the user picks with the next answer request: the overlay steps aside
// while the user selects, the picture goes through a temporary PNG file that never outlives the
// run, and the answer window opens before the picture is handed to the session.
class SmartCaptureService : public QObject {
    Q_OBJECT
public:
    // `newUuid` names each run's temporary file; `temporaryFolder` is the system's one unless a
    // test gives its own.
    SmartCaptureService(RegionCapture& capture, WindowManager& mainWindow,
                        std::function<QString()> newUuid, QString temporaryFolder = {},
                        QObject* parent = nullptr);

    // Never fails towards the caller: failures end in a status line and a log line. A trigger
    // while an earlier run still waits for the user's selection is ignored: two selection
    // windows would stack and the overlay would stay hidden until the first one ended.
    QCoro::Task<> captureRegionAndRequestAnswer(SubwindowActions* windows,
                                                InterviewViewModel* session);

    // "<temporary folder>/tarvex_capture_<uuid>.png", in the platform's separators.
    QString temporaryPath() const;
    bool isRunning() const { return running_; }

private:
    void setStatus(InterviewViewModel* session, const QString& status);
    void showAgain();

    RegionCapture& capture_;
    WindowManager& mainWindow_;
    std::function<QString()> newUuid_;
    QString temporaryFolder_;
    bool running_ = false;
};

}  // namespace tarvex
