// The subwindow manager with real windows (offscreen) that talk through the multi-window
// facility. The subwindows here are probes that record every call they receive; time moves only
// when a test fires a timer.
#include "app/windowing/multi_window_service.h"
#include "app/localization/localization_service.h"
#include "app/preferences/hotkey_settings_store.h"
#include "app/preferences/tts_service.h"
#include "app/preferences/tts_settings_store.h"
#include "app/server_link/auth_service.h"
#include "app/support/callback_awaiter.h"
#include "app/windowing/main_window_call_handler.h"
#include "app/windowing/main_window_calls.h"
#include "app/windowing/window_call_vocabulary.h"
#include "tests/support/await.h"
#include "tests/support/fake_platform.h"
#include "tests/support/fake_speech_synthesizer.h"
#include "tests/support/fake_url_opener.h"
#include "tests/support/interview_session_rig.h"
#include "tests/support/probe_windows.h"
#include "tests/support/timer_hub.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <algorithm>

using namespace tarvex;
using namespace tarvex::test;

namespace {

struct WindowsFixture : ::testing::Test, ProbeWindows {
    WindowsFixture() {
        mainWindow.setPosition(QPoint(500, 100));
        mainWindow.resizeTo(QSize(380, 700));
        screen.display = DisplayInfo{QSize(1920, 1080), QSize(1920, 1040), QPoint(0, 0)};
        mainWindow.journal.entries.clear();
        service =
            std::make_unique<MultiWindowService>(windowServices(timers, [this] { return nowMs; }));

        MainWindowCallHandler::Services h;
        h.auth = nullptr;
        h.localization = &localization;
        h.windows = service.get();
        h.hotkeys = &hotkeys;
        handler = std::make_unique<MainWindowCallHandler>(std::move(h));
        facility->setMethodHandler(0, [this](QString method, Value argument) {
            return handler->handle(std::move(method), std::move(argument));
        });
    }

    // Attaches the model and learns the main window's id; the prewarm stays pending.
    void start() {
        service->attachViewModel(rig.vm.get());
        await(service->initForCurrentEngine());
    }
    Value call(const char* method, Value argument = {}) {
        return await(facility->invokeMethod(0, QString::fromLatin1(method), std::move(argument)));
    }
    WindowId idOf(WindowKind kind) const {
        const auto c = service->controller(kind);
        return c ? c->id() : -1;
    }
    // Fires the pending push and waits until every slot has its update.
    void firePush() {
        ASSERT_TRUE(timers.fire(MultiWindowService::kPushDebounce));
        drain();
    }
    void drain() {
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    }
    // A prewarm or push still waiting on a timer runs to its end, so no coroutine outlives the
    // test suspended (LeakSanitizer reports its frame).
    void TearDown() override {
        drain();
        EXPECT_TRUE(timers.settle([this] { drain(); })) << "work kept re-arming its timers";
    }

    TimerHub timers;
    qint64 nowMs = 0;
    std::unique_ptr<MultiWindowService> service;
    std::unique_ptr<MainWindowCallHandler> handler;
};

}  // namespace

TEST_F(WindowsFixture, GetStateAnswersTheSnapshotWithEveryKeyInOrder) {
    EXPECT_EQ(call(calls::kGetState), Value()) << "nothing before a model is attached";
    start();
    const Value state = call(calls::kGetState);
    ASSERT_TRUE(state.isString());
    const auto json = nlohmann::ordered_json::parse(state.toString().toStdString());
    QStringList keys;
    for (const auto& [key, value] : json.items()) keys << QString::fromStdString(key);
    EXPECT_EQ(keys, QStringList({"isSignedIn",
                                 "appMode",
                                 "isInterviewActive",
                                 "isWhisperDictationActive",
                                 "isAnswerLoading",
                                 "statusMessage",
                                 "errorMessage",
                                 "selectedLanguage",
                                 "selectedModel",
                                 "selectedSTTModel",
                                 "customPrompt",
                                 "systemAudioEnabled",
                                 "isSystemAudioActive",
                                 "additionalQuestionText",
                                 "transcriptText",
                                 "currentQuestion",
                                 "currentAnswer",
                                 "lastAnswerModelUsed",
                                 "answeredBy",
                                 "lastDictationText",
                                 "voiceSettings",
                                 "hotkeys",
                                 "promptSources",
                                 "tts",
                                 "keepConversations",
                                 "conversations",
                                 "conversationsSetAside",
                                 "ttsVoices"}));
    EXPECT_EQ(json["isSignedIn"], true);
    EXPECT_EQ(json["appMode"], "interview");
    EXPECT_TRUE(json["errorMessage"].is_null());
    QStringList voiceKeys;
    for (const auto& [key, value] : json["voiceSettings"].items())
        voiceKeys << QString::fromStdString(key);
    EXPECT_EQ(voiceKeys, QStringList({"interview", "dictation", "lastAppliedInterview",
                                      "lastAppliedDictation"}));
    EXPECT_EQ(json["promptSources"].dump(),
              R"({"resumeFileName":"","resumeChars":0,"jobUrl":"","jobChars":0,"isBusy":false,)"
              R"("status":"","error":null})");
}

TEST_F(WindowsFixture, TenChangesWithinTheDebounceCauseOnePush) {
    start();
    await(service->openHistory());
    await(service->openSettings());
    drain();
    while (timers.fire(MultiWindowService::kPushDebounce)) drain();
    received.clear();

    for (int i = 0; i < 10; ++i) rig.vm->setCustomPrompt(QStringLiteral("prompt %1").arg(i));
    EXPECT_EQ(timers.pending(MultiWindowService::kPushDebounce).size(), 1u);
    EXPECT_TRUE(received.empty()) << "nothing goes out before the timer fires";
    firePush();
    for (WindowKind kind : {WindowKind::settings, WindowKind::history}) {
        EXPECT_EQ(methods(idOf(kind)), QStringList({calls::kUpdate}));
        const auto json =
            nlohmann::json::parse(received[idOf(kind)].front().argument.toString().toStdString());
        EXPECT_EQ(json["customPrompt"], "prompt 9");
    }
    EXPECT_FALSE(timers.fire(MultiWindowService::kPushDebounce));
}

// The voice list can hold thousands of entries; only the window that shows it is sent it.
TEST_F(WindowsFixture, OnlyTheSpeechOutputWindowIsSentTheVoiceList) {
    start();
    await(service->openHistory());
    await(service->openTtsSettings());
    drain();
    while (timers.fire(MultiWindowService::kPushDebounce)) drain();
    received.clear();

    rig.vm->setCustomPrompt(QStringLiteral("with voices?"));
    firePush();
    const auto history = nlohmann::json::parse(
        received[idOf(WindowKind::history)].front().argument.toString().toStdString());
    const auto speech = nlohmann::json::parse(
        received[idOf(WindowKind::ttsSettings)].front().argument.toString().toStdString());
    EXPECT_FALSE(history.contains("ttsVoices"));
    EXPECT_EQ(history["customPrompt"], "with voices?");
    ASSERT_TRUE(speech.contains("ttsVoices"));
    EXPECT_TRUE(speech["ttsVoices"].is_array());
    EXPECT_EQ(speech["customPrompt"], "with voices?");
    auto withoutVoices = speech;
    withoutVoices.erase("ttsVoices");
    EXPECT_EQ(withoutVoices, history) << "the rest of the snapshot is the same for both";
}

TEST_F(WindowsFixture, VoicesLearntLaterReachTheSpeechOutputWindow) {
    synth->voiceAnswer = ValueList{};
    start();
    await(service->openTtsSettings());
    drain();
    while (timers.fire(MultiWindowService::kPushDebounce)) drain();
    received.clear();

    synth->voiceAnswer = ValueList{ValueMap{{"name", "Anna"}, {"locale", "ru-RU"}}};
    ASSERT_TRUE(synth->voicesChanged);
    synth->voicesChanged();
    firePush();
    const auto state = nlohmann::json::parse(
        received[idOf(WindowKind::ttsSettings)].front().argument.toString().toStdString());
    ASSERT_EQ(state["ttsVoices"].size(), 1u);
    EXPECT_EQ(state["ttsVoices"][0]["name"], "Anna");
}

TEST_F(WindowsFixture, NewAnswerOpensTheAnswerWindowOnceAndSpeaksBeforeTheUpdates) {
    await(ttsStore.setEnabled(true));
    start();
    rig.vm->onAnswer(QStringLiteral("Q?"), QStringLiteral("Say it like this."), std::nullopt);
    firePush();
    ASSERT_TRUE(runUntil([&] { return synth->isSpeaking(); }));
    const WindowId answer = idOf(WindowKind::answer);
    ASSERT_GE(answer, 0);
    EXPECT_EQ(methods(answer), QStringList({calls::kWindowSetTitle, calls::kWindowSetPosition,
                                            calls::kWindowPrepareShowAnimation,
                                            calls::kWindowPlayShowAnimation, calls::kWindowFocus}));
    EXPECT_TRUE(facility->window(answer)->isVisible());
    EXPECT_TRUE(service->openKinds().count(WindowKind::answer));

    synth->finishSpeaking();
    ASSERT_TRUE(runUntil([&] { return methods(answer).contains(calls::kUpdate); }));
    EXPECT_EQ(synth->journal.filter(QRegularExpression("^speak ")),
              QStringList({"speak Say it like this."}));

    // The same answer again: no reopening, no second reading.
    received.clear();
    rig.vm->setCustomPrompt(QStringLiteral("changed"));
    firePush();
    EXPECT_EQ(methods(answer), QStringList({calls::kUpdate}));
    EXPECT_EQ(synth->journal.filter(QRegularExpression("^speak ")).size(), 1);
}

// Speech reads an answer once it is final: not each growing text, and not one a failure cut off.
TEST_F(WindowsFixture, AStreamedAnswerOpensTheWindowAtItsFirstWordsAndOnlyTheFinalIsSpoken) {
    await(ttsStore.setEnabled(true));
    start();
    rig.startInterview();
    const auto ask = [&](size_t count) {
        rig.vm->onTranscript(QStringLiteral("Why?"));
        rig.vm->requestAnswerFromGetAnswerButton(true);
        EXPECT_TRUE(rig.waitForFrames("get_answer", count));
        return QString::fromStdString(rig.frames("get_answer").back().value("request_id", ""));
    };
    const QString first = ask(1);
    rig.vm->onAnswerDelta(QStringLiteral("Because"), first);
    drain();  // no debounce for the first words
    const WindowId answer = idOf(WindowKind::answer);
    ASSERT_GE(answer, 0);
    EXPECT_TRUE(facility->window(answer)->isVisible()) << "open at the first words";
    rig.vm->onAnswerDelta(QStringLiteral("Because it"), first);
    firePush();
    EXPECT_FALSE(synth->isSpeaking());
    EXPECT_EQ(methods(answer).count(calls::kWindowPlayShowAnimation), 1) << "opened once";

    rig.vm->onAnswer(QStringLiteral("Why?"), QStringLiteral("Because it fits."), first,
                     QStringLiteral("m"));
    firePush();
    ASSERT_TRUE(runUntil([&] { return synth->isSpeaking(); }));
    synth->finishSpeaking();
    drain();

    const QString second = ask(2);
    rig.vm->onAnswerDelta(QStringLiteral("Cut"), second);
    drain();
    rig.vm->onError(QStringLiteral("broke off"), second);
    firePush();
    EXPECT_EQ(synth->journal.filter(QRegularExpression("^speak ")),
              QStringList({"speak Because it fits."}));
}

// A window kept hidden since the last answer is given the first words before it shows, so it
// never appears with the previous answer's text.
TEST_F(WindowsFixture, AHiddenAnswerWindowGetsTheFirstWordsBeforeItShows) {
    start();
    rig.startInterview();
    await(service->openAnswer());
    drain();
    await(service->closeAllSubwindows());
    drain();
    const WindowId answer = idOf(WindowKind::answer);
    ASSERT_GE(answer, 0);
    ASSERT_FALSE(facility->window(answer)->isVisible());
    received.clear();

    rig.vm->onTranscript(QStringLiteral("Why?"));
    rig.vm->requestAnswerFromGetAnswerButton(true);
    ASSERT_TRUE(rig.waitForFrames("get_answer", 1));
    const QString id =
        QString::fromStdString(rig.frames("get_answer").back().value("request_id", ""));
    rig.vm->onAnswerDelta(QStringLiteral("Because"), id);
    ASSERT_TRUE(
        runUntil([&] { return methods(answer).contains(calls::kWindowPlayShowAnimation); }));
    const QStringList sent = methods(answer);
    const qsizetype update = sent.indexOf(calls::kUpdate);
    ASSERT_GE(update, 0);
    EXPECT_LT(update, sent.indexOf(calls::kWindowPrepareShowAnimation))
        << sent.join(", ").toStdString();
    const auto state =
        nlohmann::json::parse(received[answer].at(update).argument.toString().toStdString());
    EXPECT_EQ(state["currentAnswer"], "Because");
    EXPECT_TRUE(facility->window(answer)->isVisible());
}

TEST_F(WindowsFixture, TheHeldPushSendsTheStateAsItIsWhenItGoesOut) {
    await(ttsStore.setEnabled(true));
    start();
    await(service->openHistory());
    drain();
    while (timers.fire(MultiWindowService::kPushDebounce)) drain();
    received.clear();
    const WindowId history = idOf(WindowKind::history);

    rig.vm->onAnswer(QStringLiteral("Q?"), QStringLiteral("Read me."), std::nullopt);
    firePush();  // held until the answer has been read
    ASSERT_TRUE(runUntil([&] { return synth->isSpeaking(); }));
    EXPECT_FALSE(methods(history).contains(calls::kUpdate));

    rig.vm->setCustomPrompt(QStringLiteral("changed during the reading"));
    firePush();
    ASSERT_TRUE(runUntil([&] { return methods(history).count(calls::kUpdate) == 1; }))
        << "a change during the reading goes out at once";
    synth->finishSpeaking();
    ASSERT_TRUE(runUntil([&] { return methods(history).count(calls::kUpdate) == 2; }));
    for (const Received& update : received[history]) {
        const auto json = nlohmann::json::parse(update.argument.toString().toStdString());
        EXPECT_EQ(json["customPrompt"], "changed during the reading")
            << "no window is set back to the state from before the reading";
        EXPECT_EQ(json["currentAnswer"], "Read me.");
    }
}

TEST_F(WindowsFixture, APushOvertakenByALaterOneNeverSendsItsOlderState) {
    start();
    await(service->openSettings());
    await(service->openHistory());
    drain();
    while (timers.fire(MultiWindowService::kPushDebounce)) drain();
    received.clear();
    const WindowId settings = idOf(WindowKind::settings);
    const WindowId history = idOf(WindowKind::history);
    // The settings window is slow to take the first of the next updates.
    // The coroutine takes what it touches as parameters (the handler that calls it is a copy
    // that is gone by the time the coroutine goes on), and what it counts lives as long as the
    // handler, which the fixture's end may still call.
    struct Slow {
        std::vector<Received>* calls;
        std::shared_ptr<int> updates;
        std::shared_ptr<std::function<void(bool)>> release;
    };
    const Slow slow{&received[settings], std::make_shared<int>(0),
                    std::make_shared<std::function<void(bool)>>()};
    const auto answer = [](Slow s, QString method, Value argument) -> QCoro::Task<Value> {
        s.calls->push_back({method, argument});
        if (method == QLatin1String(calls::kUpdate) && ++*s.updates == 1) {
            std::function<void(std::function<void(bool)>)> hold =
                [s](std::function<void(bool)> done) { *s.release = std::move(done); };
            co_await awaitCallback<bool>(std::move(hold));
        }
        co_return Value(calls::kOk);
    };
    facility->setMethodHandler(settings, [slow, answer](QString method, Value argument) {
        return answer(slow, std::move(method), std::move(argument));
    });
    std::function<void(bool)>& release = *slow.release;

    rig.vm->setCustomPrompt(QStringLiteral("older"));
    auto older = service->pushStateToWindows();
    ASSERT_TRUE(runUntil([&] { return bool(release); }));
    rig.vm->setCustomPrompt(QStringLiteral("newer"));
    await(service->pushStateToWindows());
    release(true);
    await(std::move(older));
    drain();

    const auto prompts = [&](WindowId id) {
        QStringList out;
        for (const Received& r : received[id])
            if (r.method == QLatin1String(calls::kUpdate))
                out << QString::fromStdString(
                    nlohmann::json::parse(r.argument.toString().toStdString())["customPrompt"]);
        return out;
    };
    EXPECT_EQ(prompts(settings), QStringList({"older", "newer"}));
    EXPECT_EQ(prompts(history), QStringList({"newer"}));
}

TEST_F(WindowsFixture, HiddenWindowOfAKindIsReusedAndForeignOnesNever) {
    start();
    // A history window that belongs to another main window.
    const auto foreign =
        facility->createWindow(WindowArgs(WindowKind::history, QString("99")).encode());
    ASSERT_TRUE(foreign.has_value());

    await(service->openHistory());
    const WindowId first = idOf(WindowKind::history);
    EXPECT_NE(first, foreign->id());
    await(service->closeAllSubwindows());
    drain();
    EXPECT_FALSE(facility->window(first)->isVisible());
    EXPECT_FALSE(service->openKinds().count(WindowKind::history));
    const auto windowsBefore = facility->windows().size();

    await(service->openHistory());
    EXPECT_EQ(idOf(WindowKind::history), first);
    EXPECT_EQ(facility->windows().size(), windowsBefore);
    EXPECT_TRUE(facility->window(first)->isVisible());
    EXPECT_TRUE(methods(foreign->id()).isEmpty());
}

TEST_F(WindowsFixture, PrewarmCreatesEverySubwindowHiddenInOrder) {
    start();
    ASSERT_TRUE(timers.fire(MultiWindowService::kPrewarmDelay));
    for (size_t i = 0; i < MultiWindowService::kSubwindowKinds.size(); ++i) {
        drain();
        timers.fire(MultiWindowService::kPrewarmGap);
    }
    drain();
    std::vector<WindowKind> created;
    for (const WindowDescription& d : facility->windows())
        if (d.id != 0) created.push_back(WindowArgs::parse(d.arguments).kind());
    EXPECT_EQ(created, (std::vector<WindowKind>{
                           WindowKind::settings, WindowKind::answer, WindowKind::history,
                           WindowKind::promptSources, WindowKind::profile, WindowKind::ttsSettings,
                           WindowKind::voiceSettings, WindowKind::hotkeysSettings}));
    for (const WindowDescription& d : facility->windows()) {
        if (d.id == 0) continue;
        EXPECT_FALSE(facility->window(d.id)->isVisible());
        EXPECT_EQ(WindowArgs::parse(d.arguments).mainWindowId(), QString("0"));
    }
    EXPECT_TRUE(service->openKinds().empty());
}

TEST_F(WindowsFixture, ASubwindowStillStartingGetsItsTitleAndAUserOpenStaysShown) {
    lateHandlers = true;
    start();
    ASSERT_TRUE(timers.fire(MultiWindowService::kPrewarmDelay));
    drain();
    const WindowId settings = idOf(WindowKind::settings);
    ASSERT_GE(settings, 0);
    ASSERT_EQ(starting, std::vector<WindowId>{settings}) << "the prewarm waits for the first one";
    EXPECT_TRUE(methods(settings).isEmpty());

    // The user opens the same window while the prewarm still waits for it.
    bool opened = false;
    auto opening = service->openSettings().then([&] { opened = true; });
    drain();
    EXPECT_FALSE(opened);

    installProbe(settings);
    for (int i = 0; i < 5 && !opened; ++i) {
        timers.fire(MultiWindowService::kFollowPause);
        drain();
    }
    ASSERT_TRUE(opened);
    drain();
    EXPECT_EQ(methods(settings).count(calls::kWindowSetTitle), 2) << "one from each, none lost";
    EXPECT_TRUE(facility->window(settings)->isVisible());
    EXPECT_TRUE(service->openKinds().count(WindowKind::settings));

    // The prewarm goes on to the next kind and leaves the open one on screen.
    timers.fire(MultiWindowService::kPrewarmGap);
    drain();
    EXPECT_TRUE(facility->window(settings)->isVisible());
    EXPECT_GE(idOf(WindowKind::answer), 0);
}

TEST_F(WindowsFixture, AWindowThatNeverTakesCallsIsGivenUpAfterTheWait) {
    lateHandlers = true;
    start();
    ASSERT_TRUE(timers.fire(MultiWindowService::kPrewarmDelay));
    drain();
    const WindowId settings = idOf(WindowKind::settings);
    ASSERT_GE(settings, 0);
    int pauses = 0;
    while (idOf(WindowKind::answer) < 0 && pauses < 1000) {
        if (!timers.fire(MultiWindowService::kFollowPause))
            timers.fire(MultiWindowService::kPrewarmGap);
        drain();
        ++pauses;
    }
    EXPECT_GE(pauses, MultiWindowService::kHandlerWaitSteps);
    EXPECT_LT(pauses, 1000) << "the prewarm moved on";
    EXPECT_FALSE(facility->window(settings)->isVisible());
}

TEST_F(WindowsFixture, BoundsChangesDuringAPassCauseExactlyOneMorePass) {
    start();
    await(service->openAnswer());
    drain();
    int passes = 0;
    service->placement().onFollowPass = [&] { ++passes; };
    received.clear();

    service->onMainWindowBoundsChanged();
    for (int i = 0; i < 30; ++i) {
        mainWindow.setPosition(QPoint(500 + i, 100));
        service->onMainWindowBoundsChanged();
    }
    ASSERT_TRUE(runUntil([&] { return passes == 1; }));
    EXPECT_EQ(timers.pending(MultiWindowService::kFollowPause).size(), 1u);
    ASSERT_TRUE(timers.fire(MultiWindowService::kFollowPause));
    ASSERT_TRUE(runUntil([&] { return passes == 2; }));
    drain();
    EXPECT_EQ(passes, 2);
    EXPECT_TRUE(timers.pending(MultiWindowService::kFollowPause).empty());
    // The second pass placed the answer window beside the main window's last position.
    const Value last = received[idOf(WindowKind::answer)].back().argument;
    EXPECT_EQ(last.toMap().find("x")->toDouble(), 529 + 392);
}

TEST_F(WindowsFixture, UserMovesBecomeTheNewOffset) {
    start();
    EXPECT_EQ(call(calls::kSubwindowMoved, ValueMap{{"x", 10}}), Value(calls::kBadArgs));
    EXPECT_EQ(call(calls::kSubwindowMoved, ValueMap{{"x", 10}, {"y", 20}}), Value(calls::kOk));
    EXPECT_EQ(service->attachedOffset(WindowKind::profile), QPointF(-490, -80));
    EXPECT_EQ(call(calls::kSubwindowMoved, ValueMap{{"kind", "answer"}, {"x", 1000.5}, {"y", 90}}),
              Value(calls::kOk));
    EXPECT_EQ(service->attachedOffset(WindowKind::answer), QPointF(500.5, -10));
}

struct CallCase {
    const char* name;
    const char* method;
    Value argument;
    Value result;
};

class CallTableTest : public WindowsFixture, public ::testing::WithParamInterface<CallCase> {};

TEST_P(CallTableTest, AnswersItsResultCode) {
    start();
    EXPECT_EQ(call(GetParam().method, GetParam().argument), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CallTableTest,
    ::testing::Values(
        CallCase{"RateAsText", calls::kTtsSetRate, Value("0.7"), Value(calls::kOk)},
        CallCase{"RateNotANumber", calls::kTtsSetRate, Value("fast"), Value(calls::kBadArgs)},
        CallCase{"VolumeAsNumber", calls::kTtsSetVolume, Value(0.4), Value(calls::kOk)},
        CallCase{"VoiceNotAMap", calls::kTtsSetVoice, Value("x"), Value(calls::kBadArgs)},
        CallCase{"ResumeBytesAsNumber", calls::kAttachResumePdfBytes,
                 Value(ValueMap{{"name", "cv.pdf"}, {"bytes", 7}}), Value(calls::kBadBytes)},
        CallCase{"ResumeBytesNotBase64", calls::kAttachResumePdfBytes,
                 Value(ValueMap{{"name", "cv.pdf"}, {"bytes", "%%% not base64 %%%"}}),
                 Value(calls::kBadBytes)},
        CallCase{"ResumeBytesMissing", calls::kAttachResumePdfBytes,
                 Value(ValueMap{{"name", "cv.pdf"}}), Value(calls::kBadBytes)},
        CallCase{"ResumeNotAMap", calls::kAttachResumePdfBytes, Value("cv"),
                 Value(calls::kBadArgs)},
        CallCase{"HiddenMain", calls::kSubwindowHidden, Value(ValueMap{{"kind", "main"}}),
                 Value(calls::kOk)},
        CallCase{"HiddenUnknown", calls::kSubwindowHidden, Value(ValueMap{{"kind", "nope"}}),
                 Value(calls::kOk)},
        CallCase{"HiddenNotAMap", calls::kSubwindowHidden, Value("answer"), Value(calls::kBadArgs)},
        CallCase{"VoiceApplyText", calls::kVoiceApply, Value("{}"), Value(calls::kBadArgs)},
        CallCase{"UnknownMethod", "tarvex.nothing_here", Value(), Value()},
        CallCase{"HotkeyNotAMap", calls::kHotkeysSet, Value("x"), Value(calls::kBadArgs)},
        CallCase{"HotkeyWithoutModifier", calls::kHotkeysSet,
                 Value(ValueMap{{"action", "getAnswer"}, {"usbHidUsage", 0x0007003D}}),
                 Value(calls::kNeedModifier)},
        CallCase{"HotkeyAltF4", calls::kHotkeysSet,
                 Value(ValueMap{{"action", "getAnswer"},
                                {"usbHidUsage", 0x0007003D},
                                {"ctrl", true},
                                {"alt", true}}),
                 Value(calls::kReserved)},
        CallCase{
            "HotkeyTakenByAnother", calls::kHotkeysSet,
            Value(ValueMap{{"action", "getAnswer"}, {"usbHidUsage", 0x00070008}, {"ctrl", true}}),
            Value(calls::kDuplicate)},
        CallCase{"HotkeyUnreadable", calls::kHotkeysSet,
                 Value(ValueMap{{"action", "getAnswer"}, {"usbHidUsage", "E"}}),
                 Value(calls::kBadBinding)}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(WindowsFixture, CallsChangeWhatTheyNameAndNothingElse) {
    start();
    const double rateBefore = ttsStore.readSnapshot().rate();
    EXPECT_EQ(call(calls::kTtsSetRate, Value("fast")), Value(calls::kBadArgs));
    EXPECT_EQ(ttsStore.readSnapshot().rate(), rateBefore);
    EXPECT_EQ(call(calls::kTtsSetRate, Value("0.7")), Value(calls::kOk));
    EXPECT_DOUBLE_EQ(ttsStore.readSnapshot().rate(), 0.7);

    EXPECT_EQ(call(calls::kSetSystemAudioEnabled, Value("TRUE")), Value(calls::kOk));
    EXPECT_FALSE(rig.vm->systemAudioEnabled());
    EXPECT_EQ(call(calls::kSetSystemAudioEnabled, Value("true")), Value(calls::kOk));
    EXPECT_TRUE(rig.vm->systemAudioEnabled());

    await(service->openAnswer());
    EXPECT_EQ(call(calls::kSubwindowHidden, ValueMap{{"kind", "main"}}), Value(calls::kOk));
    EXPECT_TRUE(service->openKinds().count(WindowKind::answer));
    EXPECT_EQ(call(calls::kSubwindowHidden, ValueMap{{"kind", "answer"}}), Value(calls::kOk));
    EXPECT_FALSE(service->openKinds().count(WindowKind::answer));

    EXPECT_EQ(call(calls::kSetAppMode, Value("whisper")), Value(calls::kOk));
    EXPECT_EQ(rig.vm->appMode(), AppMode::whisper);
    EXPECT_EQ(call(calls::kSetAppMode, Value("WHISPER")), Value(calls::kOk));
    EXPECT_EQ(rig.vm->appMode(), AppMode::interview);

    // An accepted binding is stored.
    EXPECT_EQ(call(calls::kHotkeysSet,
                   ValueMap{{"action", "getAnswer"}, {"usbHidUsage", 0x0007003D}, {"ctrl", true}}),
              Value(calls::kOk));
    EXPECT_EQ(hotkeys.read(HotkeyAction::getAnswer).usbHidUsage, 0x0007003D);
    EXPECT_EQ(call(calls::kHotkeysReset, Value("getAnswer")), Value(calls::kOk));
    EXPECT_EQ(hotkeys.read(HotkeyAction::getAnswer),
              HotkeySettingsStore::defaultBinding(HotkeyAction::getAnswer));
}

// Speech-output changes are shown, and answered, before the answer is read with them: the
// answer window opens the speech-output window right after switching speech on.
struct ReadingCase {
    const char* name;
    const char* method;
    Value argument;
    bool enabledBefore;
    const char* key;
    nlohmann::json shown;
};

class ReadingCallTest : public WindowsFixture, public ::testing::WithParamInterface<ReadingCase> {};

TEST_P(ReadingCallTest, PushesAndAnswersBeforeTheReadingEnds) {
    const ReadingCase& c = GetParam();
    synth->voiceAnswer = ValueList{ValueMap{{"name", "Anna"}, {"locale", "ru-RU"}},
                                   ValueMap{{"name", "Boris"}, {"locale", "ru-RU"}}};
    start();
    rig.vm->onAnswer(QStringLiteral("Q?"), QStringLiteral("Read me."), std::nullopt);
    firePush();
    await(ttsStore.setEnabled(c.enabledBefore));
    await(service->openTtsSettings());
    drain();
    while (timers.fire(MultiWindowService::kPushDebounce)) drain();
    received.clear();
    const WindowId speech = idOf(WindowKind::ttsSettings);
    const auto shown = [&] {
        for (const Received& r : received[speech]) {
            if (r.method != QLatin1String(calls::kUpdate)) continue;
            const auto json = nlohmann::json::parse(r.argument.toString().toStdString());
            if (json["tts"][c.key] == c.shown) return true;
        }
        return false;
    };

    std::optional<Value> result;
    auto sent =
        facility->invokeMethod(0, QString::fromLatin1(c.method), c.argument).then([&](Value v) {
            result = std::move(v);
        });
    ASSERT_TRUE(runUntil([&] { return synth->isSpeaking(); }));
    EXPECT_TRUE(runUntil([&] { return result.has_value(); }, std::chrono::seconds(2)))
        << "the call waits for the reading";
    EXPECT_TRUE(shown()) << "the window shows the change while the answer is read";
    EXPECT_EQ(result, Value(calls::kOk));
    EXPECT_TRUE(synth->isSpeaking());
    EXPECT_EQ(synth->journal.filter(QRegularExpression("^speak ")),
              QStringList({"speak Read me."}));
    synth->finishSpeaking();
    drain();
}

INSTANTIATE_TEST_SUITE_P(Table, ReadingCallTest,
                         ::testing::Values(ReadingCase{"Enable", calls::kTtsSetEnabled, Value(true),
                                                       false, "enabled", true},
                                           ReadingCase{"Gender", calls::kTtsSetGender,
                                                       Value("male"), true, "gender", "male"},
                                           ReadingCase{"Voice", calls::kTtsSetVoice,
                                                       Value(ValueMap{{"gender", "female"},
                                                                      {"voiceId", "Boris|ru-RU"}}),
                                                       true, "femaleVoiceId", "Boris|ru-RU"}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(WindowsFixture, SwitchingSpeechOnOpensTheSpeechOutputWindowWhileTheAnswerIsRead) {
    start();
    rig.vm->onAnswer(QStringLiteral("Q?"), QStringLiteral("Read me."), std::nullopt);
    firePush();
    // What the answer window sends, each call after the previous one answered.
    bool opened = false;
    auto switchedOn = [&]() -> QCoro::Task<> {
        QCoro::Task<Value> enable =
            facility->invokeMethod(0, QString::fromLatin1(calls::kTtsSetEnabled), Value(true));
        co_await std::move(enable);
        QCoro::Task<Value> open =
            facility->invokeMethod(0, QString::fromLatin1(calls::kOpenTtsSettings), Value());
        co_await std::move(open);
        opened = true;
    };
    auto running = switchedOn();
    ASSERT_TRUE(runUntil([&] { return synth->isSpeaking(); }));
    EXPECT_TRUE(runUntil([&] { return opened; }, std::chrono::seconds(2)));
    EXPECT_TRUE(service->openKinds().count(WindowKind::ttsSettings));
    EXPECT_TRUE(synth->isSpeaking());
    synth->finishSpeaking();
    await(std::move(running));
    ASSERT_TRUE(runUntil([&] { return !synth->isSpeaking(); }));
    drain();  // the reading ends before the fixture goes
}

TEST_F(WindowsFixture, HotkeyChangesArePushedBeforeTheCallAnswers) {
    start();
    await(service->openHotkeysSettings());
    drain();
    while (timers.fire(MultiWindowService::kPushDebounce)) drain();
    const WindowId window = idOf(WindowKind::hotkeysSettings);
    const auto lastShownUsage = [&]() -> int64_t {
        const auto& got = received[window];
        for (auto it = got.rbegin(); it != got.rend(); ++it) {
            if (it->method != QLatin1String(calls::kUpdate)) continue;
            const auto json = nlohmann::json::parse(it->argument.toString().toStdString());
            return json["hotkeys"]["getAnswer"]["usbHidUsage"].get<int64_t>();
        }
        return -1;
    };
    received.clear();
    EXPECT_EQ(call(calls::kHotkeysSet,
                   ValueMap{{"action", "getAnswer"}, {"usbHidUsage", 0x0007003D}, {"ctrl", true}}),
              Value(calls::kOk));
    EXPECT_EQ(lastShownUsage(), 0x0007003D);
    received.clear();
    EXPECT_EQ(call(calls::kHotkeysReset, Value("getAnswer")), Value(calls::kOk));
    EXPECT_EQ(lastShownUsage(),
              int64_t(HotkeySettingsStore::defaultBinding(HotkeyAction::getAnswer).usbHidUsage));
    // A refused binding changes nothing and needs no push.
    received.clear();
    EXPECT_EQ(
        call(calls::kHotkeysSet, ValueMap{{"action", "getAnswer"}, {"usbHidUsage", 0x0007003D}}),
        Value(calls::kNeedModifier));
    EXPECT_EQ(lastShownUsage(), -1);
}

TEST_F(WindowsFixture, ConversationCallsOpenDeleteAndSwitchKeepingWithTheListPushed) {
    const QDateTime t = QDateTime::fromString(QStringLiteral("2026-03-04T10:00:00Z"), Qt::ISODate);
    const qint64 older = *conversationStore.add(
        Conversation(0, t, t.addSecs(60), {{"interviewer", t, "Why Qt?"}}, {}));
    const qint64 newer = *conversationStore.add(Conversation(0, t.addSecs(600), t.addSecs(900),
                                                             {{"interviewer", t, "Why C++?"}},
                                                             {{"Why C++?", "Speed.", t}}));
    start();
    await(service->openHistory());
    drain();
    while (timers.fire(MultiWindowService::kPushDebounce)) drain();
    const WindowId window = idOf(WindowKind::history);
    const auto lastShown = [&]() -> nlohmann::json {
        const auto& got = received[window];
        for (auto it = got.rbegin(); it != got.rend(); ++it)
            if (it->method == QLatin1String(calls::kUpdate))
                return nlohmann::json::parse(it->argument.toString().toStdString());
        return nullptr;
    };
    const auto shownIds = [&] {
        std::vector<qint64> ids;
        const nlohmann::json shown = lastShown();
        for (const auto& entry : shown["conversations"]) ids.push_back(entry["id"]);
        return ids;
    };
    EXPECT_EQ(shownIds(), (std::vector<qint64>{newer, older}));
    EXPECT_EQ(lastShown()["conversations"][0]["firstQuestion"], "Why C++?");
    EXPECT_EQ(lastShown()["keepConversations"], true);

    const Value opened = call(calls::kConversationsOpen, Value(std::int64_t(newer)));
    const auto record = Conversation::tryFromJson(jsonFromValue(opened));
    ASSERT_TRUE(record);
    EXPECT_EQ(*record, conversationStore.open(newer));
    EXPECT_EQ(call(calls::kConversationsOpen, Value(std::int64_t(999))), Value(calls::kNotFound));
    EXPECT_EQ(call(calls::kConversationsOpen, Value("1")), Value(calls::kBadArgs));

    received.clear();
    EXPECT_EQ(call(calls::kConversationsDelete, Value(std::int64_t(newer))), Value(calls::kOk));
    EXPECT_EQ(shownIds(), (std::vector<qint64>{older})) << "pushed before the call answers";
    EXPECT_EQ(call(calls::kConversationsDelete, Value(std::int64_t(newer))),
              Value(calls::kNotFound));

    received.clear();
    EXPECT_EQ(call(calls::kConversationsSetKeeping, Value(false)), Value(calls::kOk));
    EXPECT_EQ(lastShown()["keepConversations"], false);
    EXPECT_FALSE(conversations.keeping());
    EXPECT_EQ(call(calls::kConversationsSetKeeping, Value("no")), Value(calls::kBadArgs));
    EXPECT_FALSE(conversations.keeping());

    received.clear();
    EXPECT_EQ(call(calls::kConversationsDeleteAll), Value(calls::kOk));
    EXPECT_TRUE(lastShown()["conversations"].empty());
    EXPECT_TRUE(conversationStore.list().empty());
}

TEST_F(WindowsFixture, UiLanguageReachesEverySubwindowAfterTheMainWindowSwitched) {
    start();
    await(service->openHistory());
    await(service->openProfile());
    drain();
    received.clear();
    AppLanguage languageWhenTold = AppLanguage::ru;
    facility->setMethodHandler(
        idOf(WindowKind::profile), [&](QString method, Value argument) -> QCoro::Task<Value> {
            if (method == QLatin1String(calls::kUiLanguageSet))
                languageWhenTold = localization.language();
            received[idOf(WindowKind::profile)].push_back({method, argument});
            co_return Value(calls::kOk);
        });
    EXPECT_EQ(call(calls::kUiLanguageSet, Value("de")), Value(calls::kOk));
    EXPECT_EQ(localization.language(), AppLanguage::de);
    EXPECT_EQ(languageWhenTold, AppLanguage::de);
    for (WindowKind kind : {WindowKind::history, WindowKind::profile}) {
        const auto& got = received[idOf(kind)];
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].method, QString(calls::kUiLanguageSet));
        EXPECT_EQ(got[0].argument, Value("de"));
        EXPECT_EQ(got[1].method, QString(calls::kWindowSetTitle));
        EXPECT_EQ(got[1].argument, Value(service->windowTitle(kind)));
    }
    EXPECT_TRUE(service->windowTitle(WindowKind::voiceSettings)
                    .startsWith(localization.t("app.title") + QStringLiteral(" \u2014 ")));
}
