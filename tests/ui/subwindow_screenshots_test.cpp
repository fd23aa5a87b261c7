// Every subwindow in a real subwindow frame with a realistic state, in English, Russian and
// German, saved as PNG files for people to look at ($TARVEX_ARTIFACTS/subwindows, named
// <kind>-<language>-<scale>.png; run with QT_SCALE_FACTOR=1.5 for the 150 % set). Each shot also
// checks that no text on it is cut off: a one-line label narrower than its text, a wrapped label
// shorter than its lines, or a control sticking out of its panel.
#include "app/localization/localization_service.h"
#include "app/main.h"
#include "app/platform/preferences/preferences_store.h"
#include "app/preferences/voice_settings_snapshot.h"
#include "app/ui/theme/style_sheet.h"
#include "app/ui/theme/tarvex_theme.h"
#include "app/ui/widgets/app_language_pill.h"
#include "app/ui/widgets/choice_popup.h"
#include "app/ui/widgets/elided_label.h"
#include "app/ui/widgets/expandable_settings_block.h"
#include "app/ui/widgets/settings_select.h"
#include "app/ui/widgets/tiny_action_button.h"
#include "app/ui/windows/history_window.h"
#include "app/ui/windows/settings_window.h"
#include "app/ui/windows/subwindow_root.h"
#include "app/ui/windows/subwindow_title_row.h"
#include "app/ui/windows/voice_settings_window.h"
#include "app/windowing/window_call_vocabulary.h"
#include "tests/support/await.h"
#include "tests/support/fake_platform.h"
#include "tests/ui/realistic_state.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

using namespace tarvex;
using namespace tarvex::test;
using namespace tarvex::ui;

namespace {

QString artifactsDir() {
    QString dir = qEnvironmentVariable("TARVEX_ARTIFACTS");
    if (dir.isEmpty()) dir = QStringLiteral(TARVEX_DEFAULT_ARTIFACTS);
    dir += QStringLiteral("/subwindows");
    QDir().mkpath(dir);
    return dir;
}

// Text a person could not read in full: what the shot would show cut off.
QStringList clippedTexts(QWidget* root) {
    QStringList out;
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(root) || label->text().isEmpty() ||
            label->pixmap().toImage().width() > 0)
            continue;
        const QFontMetrics fm(label->font());
        const QRect inner = label->contentsRect();
        if (qobject_cast<ElidedLabel*>(label)) {
            // It shortens itself with an ellipsis; what it then shows must fit.
            if (inner.width() + 1 < fm.horizontalAdvance(label->text()))
                out << QStringLiteral("shortened label still too wide: ") + label->text();
            continue;
        }
        if (label->wordWrap()) {
            if (inner.height() + 1 < label->heightForWidth(label->width()) - label->margin() * 2)
                out << QStringLiteral("wrapped label too short: ") + label->text().left(40);
        } else if (!label->text().contains(u'\n') &&
                   inner.width() + 1 < fm.horizontalAdvance(label->text())) {
            out << QStringLiteral("one-line label too narrow: ") + label->text();
        }
    }
    // Nothing may stick out at the right of the panel it sits in (scrolling lists excepted).
    for (QWidget* w : root->findChildren<QWidget*>()) {
        QWidget* parent = w->parentWidget();
        if (!w->isVisibleTo(root) || !parent || w->isWindow()) continue;
        if (qobject_cast<QAbstractScrollArea*>(parent) ||
            parent->objectName() == "qt_scrollarea_viewport")
            continue;
        if (w->geometry().right() > parent->rect().right() + 1)
            out << QStringLiteral("%1 sticks out of %2 by %3 px")
                       .arg(w->metaObject()->className(), parent->metaObject()->className())
                       .arg(w->geometry().right() - parent->rect().right());
    }
    return out;
}

struct Shot {
    WindowKind kind;
    const char* suffix;
    std::function<void(SubwindowRoot*)> prepare;
};

class SubwindowScreenshots : public ::testing::TestWithParam<AppLanguage> {};

}  // namespace

TEST_P(SubwindowScreenshots, EveryWindowInALongLanguageShowsAllItsTexts) {
    const AppLanguage language = GetParam();
    QTemporaryDir dir;
    auto preferences = std::make_shared<PreferencesStore>(dir.filePath("tarvex.ini"));
    LocalizationService localization(preferences, [] { return QStringLiteral("en-US"); });
    await(localization.ensureLoaded());
    await(localization.setLanguage(language));
    const std::string state = realisticState(language).dump();

    MultiWindowFacility facility(
        [](WindowId, const QString&) -> MultiWindowFacility::CreatedWindow {
            auto* widget = new QWidget;
            return {widget, std::unique_ptr<QObject>(widget)};
        });
    facility.createWindow(QStringLiteral("{}"));
    const Conversation opened = realisticConversations(language).front();
    facility.setMethodHandler(0, [&state, &opened](QString method, Value) -> QCoro::Task<Value> {
        if (method == QLatin1String(calls::kGetState))
            co_return Value(QString::fromStdString(state));
        if (method == QLatin1String(calls::kConversationsOpen))
            co_return valueFromJson(opened.toJson());
        co_return Value(QString::fromLatin1(calls::kOk));
    });

    // Opens the folded blocks and, once they have grown, scrolls down to them.
    auto openBlocks = [](SubwindowRoot* root) {
        SubwindowBody* body = root->body();
        for (auto* block : body->findChildren<ExpandableSettingsBlock*>()) block->header()->click();
        QTimer::singleShot(300, body, [body] {
            for (auto* area : body->findChildren<QAbstractScrollArea*>())
                area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        });
    };
    // Opens the recognition-language list over the window.
    auto openLanguages = [](SubwindowRoot* root) {
        static_cast<SettingsBody*>(root->body())->languageSelect()->openPopup();
    };
    // Opens the title row's UI-language list.
    auto openUiLanguages = [](SubwindowRoot* root) {
        root->titleRow()->languagePill()->openPopup();
    };
    // Opens the newest kept conversation.
    auto openConversation = [](SubwindowRoot* root) {
        auto* history = static_cast<HistoryBody*>(root->body());
        history->pastList()->item(0)->setSelected(true);
        history->openButton()->click();
    };
    const std::vector<Shot> shots = {
        {WindowKind::settings, "", {}},
        {WindowKind::settings, "-open", openBlocks},
        {WindowKind::settings, "-languages", openLanguages},
        {WindowKind::settings, "-ui-languages", openUiLanguages},
        {WindowKind::history, "", {}},
        {WindowKind::history, "-open", openConversation},
        {WindowKind::answer, "", {}},
        {WindowKind::voiceSettings, "", {}},
        {WindowKind::voiceSettings, "-open", openBlocks},
        {WindowKind::ttsSettings, "", {}},
        {WindowKind::hotkeysSettings, "", {}},
        {WindowKind::profile, "", {}},
        {WindowKind::promptSources, "", {}},
    };
    const qreal scale = qGuiApp->devicePixelRatio();
    const QString scaleName = QString::number(qRound(scale * 100));
    const QString out = artifactsDir();
    for (const Shot& shot : shots) {
        const auto own = facility.createWindow(QStringLiteral("{}"));
        Json args = {{"kind", windowKindName(shot.kind).toStdString()},
                     {"mainWindowId", "0"},
                     {"payload", Json::object()}};
        Journal journal;
        FakeWindowManager window(journal);
        SubwindowServices services;
        services.localization = &localization;
        services.window = &window;
        services.facility = &facility;
        services.ownId = own->id();
        QWidget frame;
        frame.setAttribute(Qt::WA_TranslucentBackground);
        frame.setFont(theme::TarvexTheme::light().bodyFont());
        frame.setStyleSheet(theme::styleSheet());
        auto* root = new SubwindowRoot(
            std::move(services), WindowArgs::parse(QString::fromStdString(args.dump())), &frame);
        const QSize size = windowOptionsFor(shot.kind).size;
        frame.resize(size);
        root->resize(size);
        frame.show();
        await(root->init());
        if (shot.prepare) shot.prepare(root);
        drainEvents(10);
        // Let the opening blocks and the answer's glide finish.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 500) drainEvents();

        const QString name = QStringLiteral("%1%2-%3-%4")
                                 .arg(windowKindName(shot.kind), QLatin1String(shot.suffix),
                                      AppLanguageX::code(language), scaleName);
        const QPixmap grabbed = frame.grab();
        QImage image(grabbed.size(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(grabbed.devicePixelRatio());
        {
            // A quiet desktop behind the translucent glass, as the user would see it.
            QPainter p(&image);
            QLinearGradient backdrop(0, 0, size.width(), size.height());
            backdrop.setColorAt(0, QColor(205, 214, 226));
            backdrop.setColorAt(1, QColor(226, 221, 233));
            p.fillRect(QRect(QPoint(0, 0), size), backdrop);
            p.drawPixmap(0, 0, grabbed);
            // Lists that popped up over the window, where they appear on screen.
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* popup = qobject_cast<ChoicePopup*>(top);
                if (!popup || !popup->isVisible()) continue;
                p.drawPixmap(popup->pos() - frame.mapToGlobal(QPoint(0, 0)), popup->grab());
                popup->close();
            }
        }
        EXPECT_TRUE(image.save(out + u'/' + name + QStringLiteral(".png"))) << name.toStdString();
        const QStringList clipped = clippedTexts(root->body());
        EXPECT_TRUE(clipped.isEmpty())
            << name.toStdString() << ":\n  " << clipped.join(QStringLiteral("\n  ")).toStdString();
        frame.hide();
        drainEvents();
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, SubwindowScreenshots,
                         ::testing::Values(AppLanguage::en, AppLanguage::ru, AppLanguage::de),
                         [](const auto& p) { return AppLanguageX::code(p.param).toStdString(); });
