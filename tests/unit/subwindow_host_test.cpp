// A subwindow's side of the window calls, without its screen: a probe main window in a real
// multi-window facility (plain hidden windows) and a fake window manager.
#include "app/windowing/subwindow_host.h"

#include "app/localization/localization_service.h"
#include "app/platform/preferences/preferences_store.h"
#include "app/windowing/window_call_vocabulary.h"
#include "tests/support/await.h"
#include "tests/support/fake_platform.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>

#include <stdexcept>

using namespace tarvex;
using namespace tarvex::test;

namespace {

struct Received {
    QString method;
    Value argument;
};

struct HostRig {
    HostRig()
        : preferences(std::make_shared<PreferencesStore>(dir.filePath("tarvex.ini"))),
          localization(preferences, [] { return QStringLiteral("en-US"); }) {
        await(localization.ensureLoaded());
        facility = std::make_unique<MultiWindowFacility>(
            [](WindowId, const QString&) -> MultiWindowFacility::CreatedWindow {
                auto* plain = new QWidget;
                return {plain, std::unique_ptr<QObject>(plain)};
            });
        facility->createWindow(QStringLiteral("{}"));
        facility->setMethodHandler(0, [this](QString method, Value argument) -> QCoro::Task<Value> {
            toMain.push_back({method, argument});
            if (method == QLatin1String(calls::kGetState)) {
                if (refuseState) throw std::runtime_error("main window not ready");
                co_return Value(mainState);
            }
            co_return Value(QString::fromLatin1(calls::kOk));
        });
        ownId = facility->createWindow(QStringLiteral("{}"))->id();
        window.visible = true;
    }

    // Starts the host as a subwindow's instance does.
    void start(WindowKind kind, bool withMainWindowId = true,
               nlohmann::ordered_json payload = nlohmann::ordered_json::object()) {
        nlohmann::ordered_json args = {{"kind", windowKindName(kind).toStdString()}};
        if (withMainWindowId) args["mainWindowId"] = "0";
        args["payload"] = std::move(payload);
        SubwindowHostServices s;
        s.localization = &localization;
        s.window = &window;
        s.facility = facility.get();
        s.ownId = ownId;
        host = std::make_unique<SubwindowHost>(
            std::move(s), WindowArgs::parse(QString::fromStdString(args.dump())));
        QObject::connect(host.get(), &SubwindowHost::stateReplaced,
                         [this](const StateView& state) { replaced.push_back(state); });
        await(host->init());
        drainEvents();
    }

    Value send(const char* method, Value argument = {}) {
        return await(
            facility->invokeMethod(ownId, QString::fromLatin1(method), std::move(argument)));
    }
    std::vector<Received> callsNamed(const char* method) const {
        std::vector<Received> out;
        for (const Received& r : toMain)
            if (r.method == QLatin1String(method)) out.push_back(r);
        return out;
    }
    std::vector<QPoint> reportedMoves() const {
        std::vector<QPoint> out;
        for (const Received& m : callsNamed(calls::kSubwindowMoved))
            out.emplace_back(int(m.argument.toMap().find(QStringLiteral("x"))->toDouble()),
                             int(m.argument.toMap().find(QStringLiteral("y"))->toDouble()));
        return out;
    }
    void placeAt(int x, int y) {
        send(calls::kWindowSetPosition, Value(ValueMap{{QStringLiteral("x"), Value(int64_t(x))},
                                                       {QStringLiteral("y"), Value(int64_t(y))}}));
    }

    QTemporaryDir dir;
    std::shared_ptr<PreferencesStore> preferences;
    LocalizationService localization;
    Journal journal;
    FakeWindowManager window{journal};
    QString mainState = QStringLiteral(R"({"statusMessage":"from get_state"})");
    bool refuseState = false;
    std::vector<Received> toMain;
    std::unique_ptr<MultiWindowFacility> facility;
    WindowId ownId = -1;
    std::unique_ptr<SubwindowHost> host;
    // What each stateReplaced carried.
    std::vector<StateView> replaced;
};

// A rig whose host has started.
struct StartedRig : HostRig {
    explicit StartedRig(WindowKind kind, bool withMainWindowId = true,
                        nlohmann::ordered_json payload = nlohmann::ordered_json::object())
        : HostRig() {
        start(kind, withMainWindowId, std::move(payload));
    }
};

const Value kOk(QStringLiteral("ok"));

}  // namespace

TEST(SubwindowHost, StartsByFetchingTheStateAndSettingThePayloadTitle) {
    StartedRig r(WindowKind::answer, true, {{"title", "  Answer — Tarvex  "}});
    ASSERT_EQ(r.callsNamed(calls::kGetState).size(), 1u);
    EXPECT_EQ(r.host->state().statusMessage(), QStringLiteral("from get_state"));
    ASSERT_EQ(r.replaced.size(), 1u);
    EXPECT_EQ(r.replaced[0].statusMessage(), QStringLiteral("from get_state"));
    EXPECT_EQ(r.window.title(), QStringLiteral("Answer — Tarvex"));
    EXPECT_TRUE(r.facility->hasMethodHandler(r.ownId));
    ASSERT_TRUE(r.host->controller().has_value());
    EXPECT_EQ(r.host->controller()->id(), r.ownId);
}

TEST(SubwindowHost, AMainWindowThatCannotAnswerYetLeavesTheEmptyStateWithOneLogLine) {
    HostRig r;
    r.refuseState = true;
    LogCapture log;
    r.start(WindowKind::history);
    EXPECT_TRUE(r.host->state().isEmpty());
    EXPECT_TRUE(r.replaced.empty());
    ASSERT_EQ(log.lines.size(), 1) << log.lines.join('\n').toStdString();
    EXPECT_TRUE(log.lines[0].contains(QStringLiteral("main window not ready")));
    // The first push brings the state.
    EXPECT_EQ(r.send(calls::kUpdate, Value(QStringLiteral(R"({"currentAnswer":"A"})"))), kOk);
    EXPECT_EQ(r.host->state().currentAnswer(), QStringLiteral("A"));
}

TEST(SubwindowHost, WithoutAMainWindowIdItKeepsAnEmptyStateAndSendsNothing) {
    StartedRig r(WindowKind::profile, false);
    EXPECT_TRUE(r.toMain.empty());
    EXPECT_TRUE(r.host->state().isEmpty());
    EXPECT_FALSE(r.host->hasMainWindow());
    await(r.host->hideThis());
    drainEvents();
    EXPECT_FALSE(r.window.visible);
    r.window.moveTo(QPoint(40, 50));
    drainEvents();
    EXPECT_TRUE(r.toMain.empty()) << "hiding and moves are not reported without a main window";
}

TEST(SubwindowHost, UpdatesThatAreNotAJsonObjectLeaveTheStateAndAnswerOk) {
    StartedRig r(WindowKind::history);
    ASSERT_EQ(r.send(calls::kUpdate, Value(QStringLiteral(R"({"currentAnswer":"A"})"))), kOk);
    const std::size_t replacedBefore = r.replaced.size();
    for (const Value& bad : {Value(QStringLiteral("{not json")), Value(QStringLiteral("[1,2]")),
                             Value(QStringLiteral("\"text\"")), Value(), Value(int64_t(5)),
                             Value(QStringLiteral(""))}) {
        SCOPED_TRACE(bad.debugString().toStdString());
        EXPECT_EQ(r.send(calls::kUpdate, bad), kOk);
        EXPECT_EQ(r.host->state().currentAnswer(), QStringLiteral("A"));
    }
    EXPECT_EQ(r.replaced.size(), replacedBefore) << "no replacement for a state it cannot read";
    r.send(calls::kUpdate, Value(QStringLiteral(R"({"currentAnswer":"B"})")));
    EXPECT_EQ(r.host->state().currentAnswer(), QStringLiteral("B"));
    EXPECT_FALSE(r.host->state().json().contains("statusMessage"))
        << "a push replaces the whole state";
}

TEST(SubwindowHost, OnlyTheSpeechOutputWindowKeepsTheVoiceList) {
    const Value update(QStringLiteral(
        R"({"currentAnswer":"A","ttsVoices":[{"name":"v1","locale":"en"},{"name":"v2"}],"tts":{}})"));
    for (WindowKind kind : {WindowKind::history, WindowKind::answer, WindowKind::settings}) {
        SCOPED_TRACE(windowKindName(kind).toStdString());
        StartedRig r(kind);
        r.send(calls::kUpdate, update);
        EXPECT_EQ(r.host->state().currentAnswer(), QStringLiteral("A"));
        EXPECT_TRUE(r.host->state().json().contains("tts"));
        EXPECT_FALSE(r.host->state().json().contains("ttsVoices"));
    }
    StartedRig tts(WindowKind::ttsSettings);
    tts.send(calls::kUpdate, update);
    ASSERT_TRUE(tts.host->state().json().contains("ttsVoices"));
    EXPECT_EQ(tts.host->state().ttsVoices().size(), 2);
}

TEST(SubwindowHost, ABlankTitleIsIgnored) {
    StartedRig r(WindowKind::settings);
    EXPECT_EQ(r.send(calls::kWindowSetTitle, Value(QStringLiteral(" Settings "))), kOk);
    EXPECT_EQ(r.window.title(), QStringLiteral("Settings"));
    EXPECT_EQ(r.send(calls::kWindowSetTitle, Value(QStringLiteral("   "))), kOk);
    EXPECT_EQ(r.window.title(), QStringLiteral("Settings"));
}

TEST(SubwindowHost, SetPositionNeedsBothNumbers) {
    StartedRig r(WindowKind::answer);
    const struct {
        const char* name;
        Value argument;
    } ignored[] = {
        {"only x", Value(ValueMap{{QStringLiteral("x"), Value(int64_t(10))}})},
        {"text y", Value(ValueMap{{QStringLiteral("x"), Value(int64_t(10))},
                                  {QStringLiteral("y"), Value(QStringLiteral("20"))}})},
        {"not a map", Value(QStringLiteral("10,20"))},
        {"nothing", Value()},
    };
    for (const auto& c : ignored) {
        SCOPED_TRACE(c.name);
        r.journal.entries.clear();
        EXPECT_EQ(r.send(calls::kWindowSetPosition, c.argument), kOk);
        EXPECT_TRUE(r.journal.entries.isEmpty()) << r.journal.entries.join(',').toStdString();
    }
    const ValueMap both{{QStringLiteral("x"), Value(int64_t(10))},
                        {QStringLiteral("y"), Value(20.6)}};
    r.send(calls::kWindowSetPosition, Value(both));
    EXPECT_EQ(r.window.position(), QPoint(10, 21));
}

TEST(SubwindowHost, AHiddenWindowKeepsItsStateAndFocusShowsItAgain) {
    StartedRig r(WindowKind::answer);
    QSignalSpy focus(r.host.get(), &SubwindowHost::focusRequested);
    r.send(calls::kUpdate, Value(QStringLiteral(R"({"currentAnswer":"kept"})")));
    EXPECT_EQ(r.send(calls::kWindowClose), kOk);
    EXPECT_FALSE(r.window.visible);
    const auto hidden = r.callsNamed(calls::kSubwindowHidden);
    ASSERT_EQ(hidden.size(), 1u);
    ASSERT_TRUE(hidden[0].argument.isMap());
    EXPECT_EQ(hidden[0].argument.toMap().find(QStringLiteral("kind"))->toString(),
              QStringLiteral("answer"));
    r.send(calls::kUpdate, Value(QStringLiteral(R"({"currentAnswer":"while hidden"})")));
    EXPECT_EQ(focus.count(), 0);
    EXPECT_EQ(r.send(calls::kWindowFocus), kOk);
    EXPECT_TRUE(r.window.visible);
    EXPECT_TRUE(r.journal.entries.contains(QStringLiteral("wm.focus")));
    EXPECT_EQ(focus.count(), 1) << "the screen takes the keyboard";
    EXPECT_EQ(r.host->state().currentAnswer(), QStringLiteral("while hidden"));
}

TEST(SubwindowHost, TheShowAnimationCommandsAreHandedToTheScreen) {
    StartedRig r(WindowKind::answer);
    QSignalSpy prepared(r.host.get(), &SubwindowHost::showAnimationPrepared);
    QSignalSpy played(r.host.get(), &SubwindowHost::showAnimationPlayed);
    EXPECT_EQ(r.send(calls::kWindowPrepareShowAnimation), kOk);
    EXPECT_EQ(prepared.count(), 1);
    EXPECT_EQ(played.count(), 0);
    EXPECT_EQ(r.send(calls::kWindowPlayShowAnimation), kOk);
    EXPECT_EQ(prepared.count(), 1);
    EXPECT_EQ(played.count(), 1);
}

TEST(SubwindowHost, UnknownMethodsAnswerNothing) {
    StartedRig r(WindowKind::answer);
    EXPECT_EQ(r.send("tarvex.something_else"), Value());
}

TEST(SubwindowHost, MovesAreReportedWithThePosition) {
    StartedRig r(WindowKind::history);
    r.window.moveTo(QPoint(812, 64));
    runUntil([&] { return !r.callsNamed(calls::kSubwindowMoved).empty(); });
    const auto moved = r.callsNamed(calls::kSubwindowMoved);
    ASSERT_EQ(moved.size(), 1u);
    const ValueMap& m = moved[0].argument.toMap();
    EXPECT_EQ(m.find(QStringLiteral("kind"))->toString(), QStringLiteral("history"));
    EXPECT_EQ(m.find(QStringLiteral("x"))->toDouble(), 812.0);
    EXPECT_EQ(m.find(QStringLiteral("y"))->toDouble(), 64.0);
}

// The main window places its subwindows with "set_position"; the moves that causes, reported
// by the window system now or late, must not come back as the user's offsets.
TEST(SubwindowHost, MovesTheMainWindowMadeAreNotReportedAndTheUsersAre) {
    StartedRig r(WindowKind::answer);
    r.placeAt(720, 12);
    r.window.moveTo(QPoint(720, 12));  // the window system confirms the placement
    drainEvents();
    r.placeAt(0, 12);
    r.placeAt(10, 12);
    r.window.moveTo(QPoint(0, 12));  // a late report of the earlier of two placements
    drainEvents();
    r.window.moveTo(QPoint(10, 12));
    drainEvents();
    EXPECT_TRUE(r.reportedMoves().empty());

    // The user drags it away, and later back to a place the main window had used.
    r.window.moveTo(QPoint(300, 200));
    drainEvents();
    r.window.moveTo(QPoint(0, 12));
    drainEvents();
    EXPECT_EQ(r.reportedMoves(), (std::vector<QPoint>{{300, 200}, {0, 12}}));
}

TEST(SubwindowHost, OnlyTheLatestPlacementsCountAgainstALateMoveReport) {
    StartedRig r(WindowKind::answer);
    const int kept = int(SubwindowHost::kPlacementsKept);
    for (int i = 0; i <= kept; ++i) r.placeAt(i, 5);
    r.window.moveTo(QPoint(1, 5));  // the oldest still kept
    drainEvents();
    EXPECT_TRUE(r.reportedMoves().empty());
    r.window.moveTo(QPoint(0, 5));  // pushed out by later placements
    drainEvents();
    EXPECT_EQ(r.reportedMoves(), (std::vector<QPoint>{{0, 5}}));
}

TEST(SubwindowHost, UiLanguageSetSwitchesThisWindowOnly) {
    StartedRig r(WindowKind::history);
    EXPECT_EQ(r.send(calls::kUiLanguageSet, Value(QStringLiteral("de"))), kOk);
    EXPECT_EQ(r.localization.language(), AppLanguage::de);
    EXPECT_TRUE(r.callsNamed(calls::kUiLanguageSet).empty())
        << "nothing goes back to the main window";
}

TEST(SubwindowHost, AChosenLanguageIsSwitchedHereFirstThenSentToTheMainWindow) {
    StartedRig r(WindowKind::settings);
    AppLanguage seenWhenSent = AppLanguage::en;
    r.facility->setMethodHandler(0, [&](QString method, Value argument) -> QCoro::Task<Value> {
        if (method == QLatin1String(calls::kUiLanguageSet))
            seenWhenSent = r.localization.language();
        r.toMain.push_back({method, argument});
        co_return Value(QString::fromLatin1(calls::kOk));
    });
    await(r.host->chooseLanguage(AppLanguage::ru));
    EXPECT_EQ(r.localization.language(), AppLanguage::ru);
    EXPECT_EQ(seenWhenSent, AppLanguage::ru);
    const auto sent = r.callsNamed(calls::kUiLanguageSet);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].argument.toString(), QStringLiteral("ru"));
}
