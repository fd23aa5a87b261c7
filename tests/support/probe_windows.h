#pragma once

// The main window's side of the window protocol with real windows (offscreen widgets) that talk
// through the multi-window facility. The subwindows are probes: each records every call it
// receives and answers "ok". The rest of the desktop the subwindow manager works with is fakes
// and real stores over the session rig's preferences.

#include "app/localization/localization_service.h"
#include "app/platform/multi_window/multi_window_facility.h"
#include "app/preferences/hotkey_settings_store.h"
#include "app/preferences/tts_service.h"
#include "app/preferences/tts_settings_store.h"
#include "app/session/conversation_history.h"
#include "app/session/conversation_store.h"
#include "app/windowing/multi_window_service.h"
#include "app/windowing/window_args.h"
#include "app/windowing/window_call_vocabulary.h"
#include "tests/support/await.h"
#include "tests/support/fake_platform.h"
#include "tests/support/fake_speech_synthesizer.h"
#include "tests/support/fake_url_opener.h"
#include "tests/support/interview_session_rig.h"
#include "tests/support/timer_hub.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tarvex::test {

struct ProbeWindows {
    struct Received {
        QString method;
        Value argument;
    };

    explicit ProbeWindows(bool signedIn = true, const QString& locale = QStringLiteral("en-US"))
        : rig(signedIn), localization(rig.preferences, [locale] { return locale; }) {
        facility = std::make_unique<MultiWindowFacility>(
            [this](WindowId id, const QString& arguments) -> MultiWindowFacility::CreatedWindow {
                auto* widget = new QWidget;
                argumentsById[id] = arguments;
                if (id != 0) {
                    if (lateHandlers)
                        starting.push_back(id);
                    else
                        installProbe(id);
                }
                return {widget, std::unique_ptr<QObject>(widget)};
            });
        EXPECT_TRUE(facility->createWindow(QStringLiteral("{}")).has_value());  // the main one

        auto synthesizer = std::make_unique<FakeSpeechSynthesizer>();
        synth = synthesizer.get();
        tts = std::make_unique<TtsService>(std::move(synthesizer));
        await(hotkeys.init());
        await(ttsStore.init());
    }

    // The subwindow manager's services over this desktop; its timers and clock are the test's.
    MultiWindowServices windowServices(TimerHub& timers, std::function<qint64()> nowMs) {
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
        s.conversations = &conversations;
        s.currentWindowId = [] { return std::optional<WindowId>(0); };
        s.makeTimer = [&timers] { return std::make_unique<TimerHub::Timer>(timers); };
        s.nowMs = std::move(nowMs);
        return s;
    }

    // A probe that records every call the subwindow receives.
    void installProbe(WindowId id) {
        facility->setMethodHandler(
            id, [this, id](QString method, Value argument) -> QCoro::Task<Value> {
                received[id].push_back({method, argument});
                co_return Value(QString::fromLatin1(calls::kOk));
            });
    }
    // The methods a subwindow received, in order.
    QStringList methods(WindowId id) const {
        QStringList out;
        const auto it = received.find(id);
        if (it == received.end()) return out;
        for (const Received& r : it->second) out << r.method;
        return out;
    }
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
    InMemoryConversationStore conversationStore;
    ConversationHistory conversations{conversationStore, rig.preferences};
    LocalizationService localization;
    FakeUrlOpener opener;
    FakeSpeechSynthesizer* synth = nullptr;
    std::unique_ptr<TtsService> tts;
    std::map<WindowId, QString> argumentsById;
    std::map<WindowId, std::vector<Received>> received;
    // When set, new subwindows take calls only once the test installs their probe, as real ones
    // do after their start-up.
    bool lateHandlers = false;
    std::vector<WindowId> starting;
    // Last, so its windows go first.
    std::unique_ptr<MultiWindowFacility> facility;
};

}  // namespace tarvex::test
