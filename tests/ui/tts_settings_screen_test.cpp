// The speech output window's screen against a probe main window.
#include "app/main.h"
#include "app/ui/widgets/settings_segment_button.h"
#include "app/ui/widgets/step_slider_row.h"
#include "app/ui/widgets/toggle_switch.h"
#include "app/ui/windows/subwindow_root.h"
#include "app/ui/windows/tts_settings_window.h"
#include "app/ui/windows/tts_voice_list.h"
#include "tests/support/fake_platform.h"
#include "tests/ui/screens_rig.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>

using namespace tarvex;
using namespace tarvex::test;
using namespace tarvex::ui;

namespace {

using Json = nlohmann::ordered_json;

Json ttsState(double rate, const std::string& gender = "female", Json voices = Json::array()) {
    return Json{{"tts",
                 {{"enabled", false},
                  {"gender", gender},
                  {"maleVoiceId", ""},
                  {"femaleVoiceId", "Anna|ru-RU"},
                  {"rate", rate},
                  {"volume", 0.8}}},
                {"ttsVoices", std::move(voices)}};
}

Json voice(const std::string& name, const std::string& locale, const std::string& gender = "") {
    Json v = {{"name", name}, {"locale", locale}};
    if (!gender.empty()) v["gender"] = gender;
    return v;
}

// Drags the slider's handle through positions and lets go, as a hand would.
void drag(QSlider* slider, std::initializer_list<int> positions) {
    slider->setSliderDown(true);
    for (int p : positions) slider->setSliderPosition(p);
    slider->setSliderDown(false);
}

}  // namespace

TEST(TtsSettingsBody, AsksTheMainWindowForFreshVoicesWhenItOpens) {
    ScreenRig rig;
    rig.mount<TtsSettingsBody>(WindowKind::ttsSettings, {420, 520});
    ASSERT_TRUE(rig.waitForCalls(1));
    EXPECT_EQ(rig.calls[0].method, QLatin1String(calls::kTtsRefreshVoices));
}

// The window is made hidden ahead of use, often before the synthesiser knows its voices: every
// opening asks again, not only the first build.
TEST(TtsSettingsBody, AsksForFreshVoicesAgainEveryTimeItIsShown) {
    ScreenRig rig;
    rig.mount<TtsSettingsBody>(WindowKind::ttsSettings, {420, 520});
    ASSERT_TRUE(rig.waitForCalls(1));
    drainEvents(10);
    EXPECT_EQ(rig.callsNamed(calls::kTtsRefreshVoices).size(), 1u)
        << "built and shown at once: one request";
    for (std::size_t opening = 2; opening <= 3; ++opening) {
        rig.frame->hide();
        drainEvents(10);
        EXPECT_EQ(rig.callsNamed(calls::kTtsRefreshVoices).size(), opening - 1);
        rig.frame->show();
        ASSERT_TRUE(rig.waitForCalls(opening));
        EXPECT_EQ(rig.callsNamed(calls::kTtsRefreshVoices).size(), opening);
    }
}

TEST(TtsSettingsBody, ADragSendsOneCallWhenItEndsAndShowsEachStepOnTheWay) {
    ScreenRig rig;
    auto* body = rig.mount<TtsSettingsBody>(WindowKind::ttsSettings, {420, 520});
    body->showState(Json::object());  // built
    body->showState(ttsState(0.5));
    ASSERT_TRUE(rig.waitForCalls(1));  // the refresh
    rig.calls.clear();

    QSlider* slider = body->rateRow()->slider();
    QStringList labels;
    QObject::connect(slider, &QSlider::valueChanged, slider,
                     [&] { labels << body->rateRow()->shownValue(); });
    drag(slider, {7, 9, 11, 13});  // 0.2 + n × 0.05
    ASSERT_TRUE(rig.waitForCalls(1));
    drainEvents(10);
    EXPECT_EQ(labels, (QStringList{"0.55", "0.65", "0.75", "0.85"}));
    ASSERT_EQ(rig.calls.size(), 1u);
    EXPECT_EQ(rig.calls[0].method, QLatin1String(calls::kTtsSetRate));
    EXPECT_EQ(rig.calls[0].argument, Value(0.85));
    EXPECT_EQ(body->rateDraft(), 0.85);
}

TEST(TtsSettingsBody, SlidersTakeTheFirstStateAfterTheBuildAndThenKeepTheirValue) {
    ScreenRig rig;
    auto* body = rig.mount<TtsSettingsBody>(WindowKind::ttsSettings, {420, 520});
    body->showState(ttsState(0.9));  // what the screen is built with only shows
    EXPECT_FALSE(body->rateDraft());
    EXPECT_EQ(body->rateRow()->shownValue(), QStringLiteral("0.90"));
    body->showState(ttsState(0.7));
    EXPECT_EQ(body->rateDraft(), 0.7);
    EXPECT_EQ(body->volumeDraft(), 0.8);
    body->showState(ttsState(1.1));
    EXPECT_EQ(body->rateRow()->shownValue(), QStringLiteral("0.70"))
        << "later pushes do not move it";
    drag(body->volumeRow()->slider(), {10});
    body->showState(ttsState(1.1));
    EXPECT_EQ(body->volumeRow()->shownValue(), QStringLiteral("0.50"));
}

TEST(TtsSettingsBody, AnEmptyStateBeforeTheMainWindowAnswersDoesNotFixTheSliders) {
    ScreenRig rig;
    auto* body = rig.mount<TtsSettingsBody>(WindowKind::ttsSettings, {420, 520});
    body->showState(Json::object());
    body->showState(Json::object());  // a language change before any state came
    EXPECT_FALSE(body->rateDraft());
    body->showState(ttsState(0.35));
    EXPECT_EQ(body->rateRow()->shownValue(), QStringLiteral("0.35"));
}

TEST(TtsSettingsBody, NormalisesThePushedSettings) {
    struct Case {
        Json tts;
        bool enabled;
        QString gender;
        double rate;
        double volume;
    };
    const std::vector<Case> cases = {
        {Json::object(), false, "female", 0.5, 1.0},
        {Json{{"enabled", "true"}, {"rate", "0.75"}, {"volume", 3}}, false, "female", 0.75, 1.0},
        {Json{{"enabled", true}, {"gender", "male"}, {"rate", 0.05}, {"volume", -1}}, true, "male",
         0.2, 0.0},
        {Json{{"rate", "fast"}, {"gender", "Male"}}, false, "Male", 0.5, 1.0},
    };
    for (const Case& c : cases) {
        const auto s = TtsSettingsBody::settingsFrom(Json{{"tts", c.tts}});
        EXPECT_EQ(s.enabled, c.enabled) << c.tts.dump();
        EXPECT_EQ(s.gender, c.gender) << c.tts.dump();
        EXPECT_DOUBLE_EQ(s.rate, c.rate) << c.tts.dump();
        EXPECT_DOUBLE_EQ(s.volume, c.volume) << c.tts.dump();
    }
}

TEST(TtsSettingsBody, VoicesAreListedByLabelAndChosenById) {
    ScreenRig rig;
    auto* body = rig.mount<TtsSettingsBody>(WindowKind::ttsSettings, {420, 520});
    const Json voices =
        Json::array({voice("Anna", "ru-RU", "female"), voice("Irina", "", "female"),
                     voice("", "de-DE", "female"), voice("Pavel", "ru-RU", "male")});
    body->showState(ttsState(0.5, "female", voices));
    TtsVoiceListModel* model = body->voiceList()->model();
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->index(0).data().toString(), QStringLiteral("Anna (ru-RU)"));
    EXPECT_EQ(model->index(1).data().toString(), QStringLiteral("Irina"));
    EXPECT_EQ(model->index(2).data().toString(), QStringLiteral("de-DE"));
    EXPECT_TRUE(model->index(0).data(TtsVoiceListModel::kChosenRole).toBool());
    EXPECT_EQ(body->voiceHeading()->text(), QStringLiteral("Female voice"));
    EXPECT_TRUE(body->femaleButton()->isSelected());

    rig.calls.clear();
    QListView* view = body->voiceList()->view();
    const QRect second = view->visualRect(view->model()->index(1, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, second.center());
    ASSERT_TRUE(runUntil([&] { return !rig.callsNamed(calls::kTtsSetVoice).empty(); }));
    const Value argument = rig.callsNamed(calls::kTtsSetVoice)[0].argument;
    EXPECT_EQ(argument, Value(ValueMap{{"gender", "female"}, {"voiceId", "Irina|"}}));
}

TEST(TtsSettingsBody, ANewVoiceListReplacesTheRowsAndTheSameListRebuildsNothing) {
    ScreenRig rig;
    auto* body = rig.mount<TtsSettingsBody>(WindowKind::ttsSettings, {420, 520});
    const Json one = Json::array({voice("Anna", "ru-RU", "female")});
    const Json two =
        Json::array({voice("Anna", "ru-RU", "female"), voice("Hedda", "de-DE", "female")});
    body->showState(ttsState(0.5, "female", one));
    TtsVoiceListModel* model = body->voiceList()->model();
    ASSERT_EQ(model->rowCount(), 1);
    body->showState(ttsState(0.5, "female", two));
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->index(1).data().toString(), QStringLiteral("Hedda (de-DE)"));

    int resets = 0;
    QObject::connect(model, &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    body->showState(ttsState(0.7, "female", two));
    EXPECT_EQ(resets, 0) << "the same voices were listed again";
    body->showState(ttsState(0.7, "female", one));
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(model->rowCount(), 1);
}

TEST(TtsSettingsBody, WithNoVoiceOfTheGenderAllAreOfferedUnderItsHeading) {
    ScreenRig rig;
    auto* body = rig.mount<TtsSettingsBody>(WindowKind::ttsSettings, {420, 520});
    const Json voices =
        Json::array({voice("Anna", "ru-RU", "female"), voice("Milena", "ru-RU", "female")});
    body->showState(ttsState(0.5, "male", voices));
    EXPECT_EQ(body->voiceList()->model()->rowCount(), 2);
    EXPECT_EQ(body->voiceHeading()->text(), QStringLiteral("Male voice"));
    EXPECT_TRUE(body->maleButton()->isSelected());

    body->showState(ttsState(0.5, "male", Json::array()));
    EXPECT_TRUE(body->noVoicesLine()->isVisible());
    EXPECT_FALSE(body->voiceList()->isVisible());
}

TEST(TtsSettingsBody, GenderAndSwitchSendTheirCallsAndFollowTheNextState) {
    ScreenRig rig;
    auto* body = rig.mount<TtsSettingsBody>(WindowKind::ttsSettings, {420, 520});
    body->showState(ttsState(0.5));
    ASSERT_TRUE(rig.waitForCalls(1));
    rig.calls.clear();
    QTest::mouseClick(body->femaleButton(), Qt::LeftButton);  // already selected: sent again
    QTest::mouseClick(body->maleButton(), Qt::LeftButton);
    QTest::mouseClick(body->enabledSwitch(), Qt::LeftButton);
    ASSERT_TRUE(rig.waitForCalls(3));
    EXPECT_EQ(rig.methods(),
              (QStringList{calls::kTtsSetGender, calls::kTtsSetGender, calls::kTtsSetEnabled}));
    EXPECT_EQ(rig.calls[0].argument, Value("female"));
    EXPECT_EQ(rig.calls[1].argument, Value("male"));
    EXPECT_EQ(rig.calls[2].argument, Value(true));
    EXPECT_TRUE(body->femaleButton()->isSelected()) << "until the main window pushes";
    EXPECT_FALSE(body->enabledSwitch()->isOn());
}

TEST(TtsSettingsBody, AVoiceListOfThousandsIsOneModelAndTheFilterNarrowsIt) {
    ScreenRig rig;
    auto* body = rig.mount<TtsSettingsBody>(WindowKind::ttsSettings, {420, 520});
    Json voices = Json::array();
    for (int i = 0; i < 5000; ++i)
        voices.push_back(voice("Voice " + std::to_string(i), i % 2 ? "en-US" : "de-DE", "female"));
    voices.push_back(voice("Anna", "ru-RU", "female"));
    body->showState(ttsState(0.5, "female", voices));
    VoiceListPanel* list = body->voiceList();
    EXPECT_EQ(list->model()->rowCount(), 5001);
    EXPECT_LT(list->view()->height(), 400) << "a fixed window onto the rows, not all of them";
    ASSERT_TRUE(list->filter()->isVisible());
    QTest::keyClicks(list->filter(), QStringLiteral("anna"));
    EXPECT_EQ(list->shownRows(), 1);
    QTest::mouseClick(list->view()->viewport(), Qt::LeftButton, {},
                      list->view()->visualRect(list->view()->model()->index(0, 0)).center());
    ASSERT_TRUE(runUntil([&] { return !rig.callsNamed(calls::kTtsSetVoice).empty(); }));
    EXPECT_EQ(rig.callsNamed(calls::kTtsSetVoice)[0].argument.toMap().find("voiceId")->toString(),
              QStringLiteral("Anna|ru-RU"));
}

namespace {

QStringList labels(TtsVoiceListModel* model) {
    QStringList out;
    for (int i = 0; i < model->rowCount(); ++i) out << model->index(i).data().toString();
    return out;
}

}  // namespace

TEST(TtsSettingsBody, VoicesOfTheInterfaceAndAnswerLanguagesComeFirstInListOrder) {
    ScreenRig rig;
    auto* body = rig.mount<TtsSettingsBody>(WindowKind::ttsSettings, {420, 520});
    const Json voices =
        Json::array({voice("Hedda", "de-DE", "female"), voice("Anna", "ru-RU", "female"),
                     voice("Zira", "en-US", "female"), voice("Amelie", "fr_FR", "female"),
                     voice("Milena", "RU-ru", "female"), voice("Aria", "en-GB", "female"),
                     voice("Nameless", "", "female")});
    struct Case {
        AppLanguage ui;
        const char* answer;
        QStringList order;
    };
    const Case cases[] = {
        {AppLanguage::en,
         "auto",
         {"Zira (en-US)", "Aria (en-GB)", "Hedda (de-DE)", "Anna (ru-RU)", "Amelie (fr_FR)",
          "Milena (RU-ru)", "Nameless"}},
        {AppLanguage::en,
         " FR ",
         {"Zira (en-US)", "Amelie (fr_FR)", "Aria (en-GB)", "Hedda (de-DE)", "Anna (ru-RU)",
          "Milena (RU-ru)", "Nameless"}},
        {AppLanguage::ru,
         "de",
         {"Hedda (de-DE)", "Anna (ru-RU)", "Milena (RU-ru)", "Zira (en-US)", "Amelie (fr_FR)",
          "Aria (en-GB)", "Nameless"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(AppLanguageX::code(c.ui).toStdString() + " / " + c.answer);
        await(rig.localization.setLanguage(c.ui));
        Json state = ttsState(0.5, "female", voices);
        state["selectedLanguage"] = c.answer;
        body->showState(state);
        EXPECT_EQ(labels(body->voiceList()->model()), c.order);
        EXPECT_TRUE(body->voiceList()
                        ->model()
                        ->index(c.order.indexOf("Anna (ru-RU)"))
                        .data(TtsVoiceListModel::kChosenRole)
                        .toBool())
            << "the stored voice stays chosen wherever it moved";
    }
}

TEST(TtsSettingsBody, TheFilterFieldSaysWhatItIsForInTheUiLanguage) {
    ScreenRig rig;
    auto* body = rig.mount<TtsSettingsBody>(WindowKind::ttsSettings, {420, 520});
    Json voices = Json::array();
    for (int i = 0; i < 20; ++i) voices.push_back(voice("Voice " + std::to_string(i), "en-US"));
    body->showState(ttsState(0.5, "female", voices));
    ASSERT_TRUE(body->voiceList()->filter()->isVisible());
    EXPECT_EQ(body->voiceList()->filter()->placeholderText(),
              QStringLiteral("Find a voice or language"));
    await(rig.localization.setLanguage(AppLanguage::ru));
    body->showState(ttsState(0.5, "female", voices));
    EXPECT_EQ(body->voiceList()->filter()->placeholderText(),
              QStringLiteral("Найти голос или язык"));
}

// In its window, with a long list and its filter, both sliders show without scrolling.
TEST(TtsSettingsBody, TheVolumeSliderIsInViewInTheWindowAsOpened) {
    ScreenRig rig;
    Json voices = Json::array();
    for (int i = 0; i < 300; ++i)
        voices.push_back(voice("Voice " + std::to_string(i), i % 2 ? "en-US" : "de-DE", "female"));
    const std::string state = ttsState(0.5, "female", voices).dump();
    rig.reply = [&state](const QString& method, const Value&) {
        return method == QLatin1String(calls::kGetState) ? Value(QString::fromStdString(state))
                                                         : Value(QString::fromLatin1(calls::kOk));
    };
    const auto own = rig.facility->createWindow(QStringLiteral("{}"));
    Journal journal;
    FakeWindowManager window(journal);
    SubwindowServices services;
    services.localization = &rig.localization;
    services.window = &window;
    services.facility = rig.facility.get();
    services.ownId = own->id();
    QWidget frame;
    frame.setFont(theme::TarvexTheme::light().bodyFont());
    frame.setStyleSheet(theme::styleSheet());
    const WindowArgs args = WindowArgs::parse(
        QStringLiteral(R"({"kind":"ttsSettings","mainWindowId":"0","payload":{}})"));
    auto* root = new SubwindowRoot(std::move(services), args, &frame);
    const QSize size = windowOptionsFor(WindowKind::ttsSettings).size;
    frame.resize(size);
    root->resize(size);
    frame.show();
    await(root->init());
    drainEvents(10);
    auto* body = qobject_cast<TtsSettingsBody*>(root->body());
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(body->voiceList()->model()->rowCount(), 300);
    ASSERT_TRUE(body->voiceList()->filter()->isVisible());
    auto* scroll = body->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    const QRect viewport = scroll->viewport()->rect();
    for (StepSliderRow* row : {body->rateRow(), body->volumeRow()}) {
        const QRect shown(row->mapTo(scroll->viewport(), QPoint(0, 0)), row->size());
        EXPECT_TRUE(viewport.contains(shown)) << "row at " << shown.top() << ".." << shown.bottom()
                                              << ", viewport " << viewport.height();
    }
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
}
