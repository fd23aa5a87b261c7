#pragma once

// The main window's desktop shortcuts over fakes: a real session (InterviewSessionRig) and real
// services, with a recording main window, subwindows and region capture, and a scripted host
// side of the capture-protection channel.

#include "app/desktop/capture_protection_service.h"
#include "app/desktop/desktop_shortcuts.h"
#include "app/desktop/smart_capture_service.h"
#include "app/platform/channels/method_channel.h"
#include "tests/support/fake_desktop.h"
#include "tests/support/fake_platform.h"
#include "tests/support/interview_session_rig.h"

#include <QDir>
#include <QTemporaryDir>

#include <optional>

namespace tarvex::test {

struct DesktopRig {
    // What the host answers to "get_exclude_from_capture".
    enum class Protection { excluded, notExcluded, noAnswer, channelMissing };

    DesktopRig() {
        mainWindow.visible = true;
        MethodChannel(&session.messenger, CaptureProtectionService::kChannel)
            .setMethodCallHandler([this](const MethodCall& call, MethodReply reply) {
                journal.add("host." + call.method);
                switch (protection) {
                    case Protection::excluded:
                        reply(MethodResult::success(true));
                        return;
                    case Protection::notExcluded:
                        reply(MethodResult::success(false));
                        return;
                    case Protection::noAnswer:
                        reply(MethodResult::success());
                        return;
                    case Protection::channelMissing:
                        reply(MethodResult::notImplemented());
                        return;
                }
            });
    }

    ShortcutTargets targets() { return {&windows, &smartCapture, session.vm.get()}; }
    InterviewViewModel& vm() { return *session.vm; }
    // Files left in the temporary folder smart capture uses.
    QStringList leftoverFiles() const {
        return QDir(tempDir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot);
    }
    // Starts an interview with the scripted server and puts an answer request in flight.
    void answerInFlight() {
        session.startInterview();
        vm().onTranscript(QStringLiteral("Tell me about yourself"));
        vm().requestAnswerFromGetAnswerButton();
    }

    InterviewSessionRig session;
    Journal journal;
    FakeWindowManager mainWindow{journal};
    RecordingSubwindowActions windows{journal};
    ScriptedRegionCapture capture{journal};
    CaptureProtectionService captureProtection{&session.messenger};
    Protection protection = Protection::excluded;
    QTemporaryDir tempDir;
    int uuidCount = 0;
    SmartCaptureService smartCapture{capture, mainWindow,
                                     [this] {
                                         return QStringLiteral("00000000-0000-4000-8000-%1")
                                             .arg(++uuidCount, 12, 10, QLatin1Char('0'));
                                     },
                                     tempDir.path()};
    DesktopShortcuts shortcuts{mainWindow, captureProtection};
};

}  // namespace tarvex::test
