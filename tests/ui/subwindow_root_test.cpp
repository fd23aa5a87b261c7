// A subwindow's root against a probe main window in a real multi-window facility (offscreen).
#include "app/ui/windows/subwindow_root.h"
#include "app/localization/localization_service.h"
#include "app/platform/preferences/preferences_store.h"
#include "app/ui/widgets/app_language_pill.h"
#include "app/ui/widgets/capsule_icon_button.h"
#include "app/ui/widgets/choice_popup.h"
#include "app/ui/windows/placeholder_body.h"
#include "app/ui/windows/subwindow_body_factory.h"
#include "app/ui/windows/subwindow_title_row.h"
#include "app/windowing/window_call_vocabulary.h"
#include "tests/support/await.h"
#include "tests/support/fake_platform.h"
#include "tests/ui/tab_stops.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvex;
using namespace tarvex::test;
using namespace tarvex::ui;

namespace {

// A body that remembers the states it was shown.
class RecordingBody : public SubwindowBody {
public:
    using SubwindowBody::SubwindowBody;
    void showState(const StateView& state) override { shown.push_back(state); }
    std::vector<StateView> shown;
};

struct Received {
    QString method;
    Value argument;
};

struct SubwindowRig {
    explicit SubwindowRig(WindowKind kind, bool withMainWindowId = true,
                          nlohmann::ordered_json payload = nlohmann::ordered_json::object())
        : preferences(std::make_shared<PreferencesStore>(dir.filePath("tarvex.ini"))),
          localization(preferences, [] { return QStringLiteral("en-US"); }) {
        await(localization.ensureLoaded());
        facility = std::make_unique<MultiWindowFacility>(
            [](WindowId, const QString&) -> MultiWindowFacility::CreatedWindow {
                auto* widget = new QWidget;
                return {widget, std::unique_ptr<QObject>(widget)};
            });
        facility->createWindow(QStringLiteral("{}"));
        facility->setMethodHandler(0, [this](QString method, Value argument) -> QCoro::Task<Value> {
            toMain.push_back({method, argument});
            if (method == QLatin1String(calls::kGetState)) co_return Value(mainState);
            co_return Value(QString::fromLatin1(calls::kOk));
        });
        const auto own = facility->createWindow(QStringLiteral("{}"));
        nlohmann::ordered_json args = {{"kind", windowKindName(kind).toStdString()}};
        if (withMainWindowId) args["mainWindowId"] = "0";
        args["payload"] = payload;
        windowArgs = WindowArgs::parse(QString::fromStdString(args.dump()));
        window.visible = true;

        SubwindowServices s;
        s.localization = &localization;
        s.window = &window;
        s.facility = facility.get();
        s.ownId = own->id();
        s.makeBody = [this](const SubwindowBodyContext& context) {
            body = new RecordingBody(context);
            return body;
        };
        ownId = own->id();
        root = std::make_unique<SubwindowRoot>(std::move(s), windowArgs);
        root->resize(420, 520);
        root->show();
        await(root->init());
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

    QTemporaryDir dir;
    std::shared_ptr<PreferencesStore> preferences;
    LocalizationService localization;
    Journal journal;
    FakeWindowManager window{journal};
    QString mainState = QStringLiteral(R"({"statusMessage":"from get_state"})");
    std::vector<Received> toMain;
    std::unique_ptr<MultiWindowFacility> facility;
    WindowArgs windowArgs;
    WindowId ownId = -1;
    RecordingBody* body = nullptr;
    std::unique_ptr<SubwindowRoot> root;
};

}  // namespace

TEST(SubwindowRoot, StartsByShowingTheFetchedStateUnderTheKindsTitle) {
    SubwindowRig r(WindowKind::answer, true, {{"title", "  Answer — Tarvex  "}});
    ASSERT_EQ(r.callsNamed(calls::kGetState).size(), 1u);
    ASSERT_FALSE(r.body->shown.empty());
    EXPECT_EQ(r.body->shown.back().statusMessage(), QStringLiteral("from get_state"));
    EXPECT_EQ(r.window.title(), QStringLiteral("Answer — Tarvex"));
    EXPECT_EQ(r.root->titleRow()->title(), r.localization.t(QStringLiteral("window.answer")));
    EXPECT_FALSE(r.root->titleRow()->title().isEmpty());
}

TEST(SubwindowRoot, WithoutAMainWindowIdItShowsAnEmptyStateAndSendsNothing) {
    SubwindowRig r(WindowKind::profile, false);
    EXPECT_TRUE(r.toMain.empty());
    EXPECT_TRUE(r.root->host().state().isEmpty());
    QTest::keyClick(r.root.get(), Qt::Key_Escape);
    drainEvents();
    EXPECT_FALSE(r.window.visible);
    EXPECT_TRUE(r.toMain.empty()) << "hiding is not reported without a main window";
}

TEST(SubwindowRoot, TheBodyIsRedrawnOnlyForAStateItCanRead) {
    SubwindowRig r(WindowKind::history);
    ASSERT_EQ(r.send(calls::kUpdate, Value(QStringLiteral(R"({"currentAnswer":"A"})"))),
              Value(QStringLiteral("ok")));
    ASSERT_FALSE(r.body->shown.empty());
    EXPECT_EQ(r.body->shown.back().currentAnswer(), QStringLiteral("A"));
    const size_t shownBefore = r.body->shown.size();
    for (const Value& bad : {Value(QStringLiteral("{not json")), Value(QStringLiteral("[1,2]")),
                             Value(QStringLiteral("\"text\"")), Value(), Value(int64_t(5)),
                             Value(QStringLiteral(""))}) {
        SCOPED_TRACE(bad.debugString().toStdString());
        EXPECT_EQ(r.send(calls::kUpdate, bad), Value(QStringLiteral("ok")));
    }
    EXPECT_EQ(r.body->shown.size(), shownBefore) << "nothing redrawn for a state it cannot read";
    r.send(calls::kUpdate, Value(QStringLiteral(R"({"currentAnswer":"B"})")));
    EXPECT_EQ(r.body->shown.back().currentAnswer(), QStringLiteral("B"));
}

TEST(SubwindowRoot, EscapeCtrlWAndTheCloseButtonHideAndReportTheKind) {
    const std::function<void(SubwindowRig&)> triggers[] = {
        [](SubwindowRig& r) { QTest::keyClick(r.root.get(), Qt::Key_Escape); },
        [](SubwindowRig& r) {
            QTest::keySequence(r.root.get(), QKeySequence(Qt::CTRL | Qt::Key_W));
        },
        [](SubwindowRig& r) {
            QTest::mouseClick(r.root->titleRow()->closeButton(), Qt::LeftButton);
        },
    };
    int index = 0;
    for (const auto& trigger : triggers) {
        SCOPED_TRACE(index++);
        SubwindowRig r(WindowKind::voiceSettings);
        trigger(r);
        runUntil([&] { return !r.callsNamed(calls::kSubwindowHidden).empty(); });
        EXPECT_FALSE(r.window.visible);
        const auto hidden = r.callsNamed(calls::kSubwindowHidden);
        ASSERT_EQ(hidden.size(), 1u);
        ASSERT_TRUE(hidden[0].argument.isMap());
        EXPECT_EQ(hidden[0].argument.toMap().find(QStringLiteral("kind"))->toString(),
                  QStringLiteral("voiceSettings"));
    }
}

TEST(SubwindowRoot, TheShowAnimationStartsHiddenAndEndsShown) {
    SubwindowRig r(WindowKind::answer);
    r.send(calls::kWindowPrepareShowAnimation);
    EXPECT_FALSE(r.root->isShownPose());
    EXPECT_EQ(r.root->cardOpacity(), 0.0);
    EXPECT_DOUBLE_EQ(r.root->cardScale(), SubwindowRoot::kHiddenScale);
    r.send(calls::kWindowPlayShowAnimation);
    EXPECT_TRUE(runUntil([&] { return r.root->isShownPose(); }, std::chrono::milliseconds(1000)));
    EXPECT_TRUE(runUntil([&] { return r.root->cardOpacity() == 1.0 && r.root->cardScale() == 1.0; },
                         std::chrono::milliseconds(1000)));
}

TEST(SubwindowRoot, UiLanguageSetRetitlesThisWindow) {
    SubwindowRig r(WindowKind::history);
    EXPECT_EQ(r.root->titleRow()->title(), QStringLiteral("History"));
    EXPECT_EQ(r.send(calls::kUiLanguageSet, Value(QStringLiteral("de"))),
              Value(QStringLiteral("ok")));
    EXPECT_EQ(r.localization.language(), AppLanguage::de);
    EXPECT_EQ(r.root->titleRow()->title(), r.localization.t(QStringLiteral("window.history")));
    EXPECT_TRUE(r.callsNamed(calls::kUiLanguageSet).empty())
        << "nothing goes back to the main window";
}

TEST(SubwindowRoot, OnlyTheSettingsWindowWithAMainWindowHasTheLanguageAndShortcutButtons) {
    const struct {
        WindowKind kind;
        bool mainId;
        bool expected;
    } cases[] = {
        {WindowKind::settings, true, true},
        {WindowKind::settings, false, false},
        {WindowKind::answer, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(windowKindName(c.kind).toStdString() +
                     (c.mainId ? " with id" : " without id"));
        SubwindowRig r(c.kind, c.mainId);
        EXPECT_EQ(r.root->titleRow()->languagePill() != nullptr, c.expected);
        EXPECT_EQ(r.root->titleRow()->hotkeysButton() != nullptr, c.expected);
        EXPECT_EQ(r.root->titleRow()->voiceSettingsButton() != nullptr, c.expected);
        EXPECT_NE(r.root->titleRow()->closeButton(), nullptr);
    }
}

TEST(SubwindowRoot, TheSettingsTitleRowSwitchesLanguageFirstThenTellsTheMainWindow) {
    SubwindowRig r(WindowKind::settings);
    AppLanguagePill* pill = r.root->titleRow()->languagePill();
    ASSERT_NE(pill, nullptr);
    EXPECT_EQ(pill->language(), AppLanguage::en);
    r.root->show();
    drainEvents();
    QPointer<ChoicePopup> popup = pill->openPopup();
    drainEvents();
    ASSERT_EQ(popup->list()->count(), 26);
    EXPECT_EQ(popup->checkedIndex(), 1) << "English is second in menu order";
    EXPECT_EQ(popup->list()->item(1)->text(),
              AppLanguageX::flag(AppLanguage::en) + QStringLiteral("  English"));
    for (int i = 0; i < popup->list()->count(); ++i)
        EXPECT_EQ(popup->list()->visualItemRect(popup->list()->item(i)).height(), 48) << i;
    // One scrolling column below the pill that never covers more than the screen.
    const QRect screen = pill->screen()->availableGeometry();
    EXPECT_GE(popup->geometry().top(), pill->mapToGlobal(QPoint(0, pill->height())).y());
    EXPECT_LE(popup->height(), screen.height());
    EXPECT_GT(popup->list()->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(popup->list()->flow(), QListView::TopToBottom);

    popup->choose(int(appLanguageIndex(AppLanguage::ru)));
    drainEvents();
    EXPECT_TRUE(popup.isNull()) << "choosing closes the list";
    runUntil([&] { return !r.callsNamed(calls::kUiLanguageSet).empty(); });
    EXPECT_EQ(r.localization.language(), AppLanguage::ru);
    EXPECT_EQ(pill->language(), AppLanguage::ru);
    const auto sent = r.callsNamed(calls::kUiLanguageSet);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].argument.toString(), QStringLiteral("ru"));

    QTest::mouseClick(r.root->titleRow()->hotkeysButton(), Qt::LeftButton);
    QTest::mouseClick(r.root->titleRow()->voiceSettingsButton(), Qt::LeftButton);
    runUntil([&] { return !r.callsNamed(calls::kOpenVoiceSettings).empty(); });
    EXPECT_EQ(r.callsNamed(calls::kOpenHotkeysSettings).size(), 1u);
    EXPECT_EQ(r.callsNamed(calls::kOpenVoiceSettings).size(), 1u);
}

TEST(SubwindowRoot, TheDefaultBodyOfAKindShowsItsTitleUntilItsScreenExists) {
    QTemporaryDir dir;
    auto preferences = std::make_shared<PreferencesStore>(dir.filePath("tarvex.ini"));
    LocalizationService localization(preferences, [] { return QStringLiteral("en-US"); });
    await(localization.ensureLoaded());
    SubwindowBodyContext context;
    context.localization = &localization;
    context.kind = WindowKind::main;
    std::unique_ptr<SubwindowBody> empty(bodyFor(context));
    EXPECT_NE(dynamic_cast<EmptyBody*>(empty.get()), nullptr);
}

// The start-up check names the first subwindow kind a body table leaves without a screen.
TEST(SubwindowBodyTable, TheStartUpCheckNamesAKindLeftWithoutAScreen) {
    const std::span<const SubwindowBodyEntry> real = subwindowBodies();
    EXPECT_EQ(bodyTableProblem(real), QString());

    std::vector<SubwindowBodyEntry> withoutHistory;
    for (const SubwindowBodyEntry& entry : real)
        if (entry.kind != WindowKind::history) withoutHistory.push_back(entry);
    ASSERT_EQ(withoutHistory.size() + 1, real.size());
    EXPECT_EQ(kindWithoutBody(withoutHistory), WindowKind::history);
    EXPECT_TRUE(bodyTableProblem(withoutHistory).contains(QStringLiteral("\"history\"")))
        << bodyTableProblem(withoutHistory).toStdString();

    // A row that names the kind but cannot make its screen counts as missing.
    std::vector<SubwindowBodyEntry> emptyRow(real.begin(), real.end());
    for (SubwindowBodyEntry& entry : emptyRow)
        if (entry.kind == WindowKind::promptSources) entry.make = nullptr;
    EXPECT_EQ(kindWithoutBody(emptyRow), WindowKind::promptSources);

    // A screen for the main kind does not stand in for a missing subwindow one.
    const std::vector<SubwindowBodyEntry> onlyMain = {{WindowKind::main, real.front().make}};
    EXPECT_EQ(kindWithoutBody(onlyMain), kSubwindowKinds.front());
}

TEST(SubwindowRoot, TabReachesEveryButtonOfTheTitleRow) {
    SubwindowRig r(WindowKind::settings);
    r.root->show();
    r.root->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(r.root.get()));
    r.root->setFocus(Qt::OtherFocusReason);
    const QList<QWidget*> stops = tabStops();
    SubwindowTitleRow* row = r.root->titleRow();
    for (QWidget* button :
         std::initializer_list<QWidget*>{row->languagePill(), row->hotkeysButton(),
                                         row->voiceSettingsButton(), row->closeButton()})
        EXPECT_TRUE(stops.contains(button)) << button->metaObject()->className();
}
