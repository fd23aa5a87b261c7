#pragma once

// The overlay with the main window's real session, sign-in and subwindow manager. Subwindows are
// probes that answer every call with "ok" and record it; timers fire only when a test says so.

#include "app/localization/localization_service.h"
#include "app/preferences/hotkey_settings_store.h"
#include "app/preferences/tts_service.h"
#include "app/preferences/tts_settings_store.h"
#include "app/server_link/auth_service.h"
#include "app/ui/overlay/overlay_page.h"
#include "app/windowing/multi_window_service.h"
#include "app/windowing/window_call_vocabulary.h"
#include "tests/support/await.h"
#include "tests/support/fake_platform.h"
#include "tests/support/fake_speech_synthesizer.h"
#include "tests/support/fake_url_opener.h"
#include "tests/support/interview_session_rig.h"
#include "tests/support/timer_hub.h"

#include <QWidget>

#include <map>

namespace tarvex::test {

struct OverlayRig {
    explicit OverlayRig(bool signedIn = true, const QString& locale = QStringLiteral("en-US"))
        : rig(signedIn), localization(rig.preferences, [locale] { return locale; }) {
        await(localization.ensureLoaded());
        mainWindow.setPosition(QPoint(500, 100));
        mainWindow.resizeTo(QSize(380, 700));
        mainWindow.visible = true;
        screen.display = DisplayInfo{QSize(1920, 1080), QSize(1920, 1040), QPoint(0, 0)};
        facility = std::make_unique<MultiWindowFacility>(
            [this](WindowId id, const QString& arguments) -> MultiWindowFacility::CreatedWindow {
                auto* widget = new QWidget;
                argumentsById[id] = arguments;
                if (id != 0) {
                    facility->setMethodHandler(
                        id, [this, id](QString method, Value) -> QCoro::Task<Value> {
                            received[id] << method;
                            co_return Value(QString::fromLatin1(calls::kOk));
                        });
                }
                return {widget, std::unique_ptr<QObject>(widget)};
            });
        facility->createWindow(QStringLiteral("{}"));  // the main one
        auto synthesizer = std::make_unique<FakeSpeechSynthesizer>();
        tts = std::make_unique<TtsService>(std::move(synthesizer));
        await(hotkeys.init());
        await(ttsStore.init());

        MultiWindowServices s;
        s.facility = facility.get();
        s.mainWindow = &mainWindow;
        s.screen = &screen;
        s.localization = &localization;
        s.tokens = &rig.tokens;
        s.voiceSettings = rig.voiceStore.get();
        s.hotkeys = &hotkeys;
        s.ttsSettings = &ttsStore;
        s.tts = tts.get();
        s.urlOpener = &opener;
        s.currentWindowId = [] { return std::optional<WindowId>(0); };
        s.makeTimer = [this] { return std::make_unique<TimerHub::Timer>(serviceTimers); };
        s.nowMs = [] { return qint64(0); };
        windows = std::make_unique<MultiWindowService>(std::move(s));
        windows->attachViewModel(rig.vm.get());
        await(windows->initForCurrentEngine());

        ui::OverlayServices o;
        o.model = rig.vm.get();
        o.auth = &auth;
        o.tokens = &rig.tokens;
        o.windows = windows.get();
        o.localization = &localization;
        o.window = &mainWindow;
        o.copyToClipboard = [this](const QString& text) { clipboard << text; };
        o.makeTimer = [this] { return std::make_unique<TimerHub::Timer>(pageTimers); };
        o.trayAvailable = [this] { return trayPresent; };
        o.quit = [this] {
            ++quits;
            journal.add(QStringLiteral("quit"));
            return finished();
        };
        page = std::make_unique<ui::OverlayPage>(std::move(o));
        page->resize(380, 700);
        page->show();
        drainEvents();
    }
    ~OverlayRig() {
        page.reset();
        windows.reset();
    }

    static QCoro::Task<> finished() { co_return; }

    // Ids of the subwindows of a kind that the manager created.
    std::vector<WindowId> windowsOfKind(WindowKind kind) const {
        std::vector<WindowId> out;
        for (const auto& [id, arguments] : argumentsById)
            if (id != 0 && WindowArgs::parse(arguments).kind() == kind) out.push_back(id);
        return out;
    }

    InterviewSessionRig rig;
    Journal journal;
    FakeWindowManager mainWindow{journal};
    FakeScreenInfo screen;
    HotkeySettingsStore hotkeys{rig.preferences};
    TtsSettingsStore ttsStore{rig.preferences};
    LocalizationService localization;
    FakeUrlOpener opener;
    AuthService auth{rig.tokens, opener};
    std::unique_ptr<TtsService> tts;
    TimerHub serviceTimers;
    TimerHub pageTimers;
    QStringList clipboard;
    // Whether the desktop offers a tray, and how often the program was told to quit.
    bool trayPresent = true;
    int quits = 0;
    std::map<WindowId, QString> argumentsById;
    std::map<WindowId, QStringList> received;
    std::unique_ptr<MultiWindowFacility> facility;
    std::unique_ptr<MultiWindowService> windows;
    std::unique_ptr<ui::OverlayPage> page;
};

}  // namespace tarvex::test
