// Pictures of the overlay in its main states and of an empty subwindow frame, in English and
// Russian, for the artefacts and the README. Run on a real X server at 100 % and 150 % scale
// (QT_SCALE_FACTOR); each picture is also checked for what must be on it.
#include "app/localization/localization_service.h"
#include "app/platform/window_manager/qt_window_manager.h"
#include "app/ui/overlay/get_answer_button.h"
#include "app/ui/overlay/transcript_card.h"
#include "app/ui/theme/style_sheet.h"
#include "app/ui/theme/tarvex_theme.h"
#include "app/ui/widgets/notice.h"
#include "app/ui/widgets/reveal_box.h"
#include "app/ui/widgets/text_box.h"
#include "app/ui/windows/placeholder_body.h"
#include "app/ui/windows/subwindow_root.h"
#include "app/ui/windows/subwindow_title_row.h"
#include "tests/ui/overlay_rig.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using namespace tarvex;
using namespace tarvex::test;

namespace {

QString artifacts() {
    QString dir = qEnvironmentVariable("TARVEX_ARTIFACTS");
    if (dir.isEmpty()) dir = QDir::tempPath() + QStringLiteral("/tarvex-screens");
    dir += QStringLiteral("/screens");
    QDir().mkpath(dir);
    return dir;
}

QString scaleTag() {
    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"));
    return scale == QLatin1String("1.5") ? QStringLiteral("150") : QStringLiteral("100");
}

// Lets running animations end, then saves what the widget shows.
QImage capture(QWidget* widget, const QString& name) {
    QTest::qWait(400);
    drainEvents();
    const QPixmap picture = widget->grab();
    picture.save(artifacts() + u'/' + name + u'-' + scaleTag() + QStringLiteral(".png"));
    return picture.toImage();
}

// Share of the picture's pixels that are not (nearly) a single flat colour: an empty or black
// capture has none.
double inkShare(const QImage& image) {
    const QRgb base = image.pixel(image.width() / 2, 4);
    qint64 differing = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (qAbs(qGray(image.pixel(x, y)) - qGray(base)) > 40) ++differing;
    return double(differing) / (double(image.width() / 2) * (image.height() / 2));
}

void styled(QWidget* w) {
    w->setFont(theme::TarvexTheme::light().bodyFont());
    w->setStyleSheet(theme::styleSheet());
}

class OverlayScreens : public ::testing::TestWithParam<const char*> {};

}  // namespace

TEST_P(OverlayScreens, MainStates) {
    const QString locale = QString::fromLatin1(GetParam());
    const QString tag = locale.left(2);
    {
        OverlayRig o(false, locale);
        styled(o.page.get());
        const QImage signedOut = capture(o.page.get(), QStringLiteral("overlay-signed-out-") + tag);
        EXPECT_FALSE(o.page->signInNotice()->isHidden());
        EXPECT_GT(inkShare(signedOut), 0.01);
    }
    OverlayRig o(true, locale);
    styled(o.page.get());
    const QImage idle = capture(o.page.get(), QStringLiteral("overlay-idle-") + tag);
    EXPECT_GT(inkShare(idle), 0.01);

    o.rig.startInterview();
    o.rig.vm->onTranscript(QStringLiteral("Tell me about a project you are proud of?"));
    o.rig.vm->onTranscript(
        QStringLiteral("I rebuilt the billing pipeline and cut failures by half"));
    o.rig.vm->onTranscript(QStringLiteral("How did you measure that?"));
    o.page->getAnswerButton()->click();
    runUntil([&] { return o.rig.vm->isAnswerLoading(); });
    const QImage running = capture(o.page.get(), QStringLiteral("overlay-interview-") + tag);
    EXPECT_TRUE(o.page->getAnswerButton()->isLoading());
    EXPECT_EQ(o.page->transcriptCard()->entries().size(), 3u);
    EXPECT_GT(inkShare(running), 0.01);
    await(o.rig.vm->stopAll());

    await(o.rig.vm->setAppMode(AppMode::whisper));
    const QImage dictation = capture(o.page.get(), QStringLiteral("overlay-dictation-") + tag);
    EXPECT_FALSE(o.page->dictationBox()->isHidden());
    EXPECT_GT(inkShare(dictation), 0.01);
}

TEST_P(OverlayScreens, EmptySubwindowFrame) {
    const QString locale = QString::fromLatin1(GetParam());
    OverlayRig o(true, locale);
    Journal journal;
    FakeWindowManager window{journal};
    ui::SubwindowServices s;
    s.localization = &o.localization;
    s.window = &window;
    s.facility = o.facility.get();
    s.makeBody = [](const ui::SubwindowBodyContext& context) {
        return new ui::PlaceholderBody(context);
    };
    const WindowArgs args =
        WindowArgs::parse(QStringLiteral(R"({"kind":"settings","mainWindowId":"0"})"));
    ui::SubwindowRoot root(std::move(s), args);
    styled(&root);
    root.resize(420, 360);
    root.show();
    const QImage frame = capture(&root, QStringLiteral("subwindow-frame-") + locale.left(2));
    EXPECT_NE(root.titleRow()->languagePill(), nullptr) << "settings with a main window";
    EXPECT_GT(inkShare(frame), 0.005);
}

// The overlay sizing its own real window: at any scale the window manager keeps a height that
// holds the whole content, so the column shows no scroll bar.
TEST_P(OverlayScreens, ARealWindowHoldsTheWholeContent) {
    const QString locale = QString::fromLatin1(GetParam());
    OverlayRig o(false, locale);
    QWidget host;
    styled(&host);
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    QtWindowManager window(&host);
    ui::OverlayServices services;
    services.model = o.rig.vm.get();
    services.auth = &o.auth;
    services.tokens = &o.rig.tokens;
    services.windows = o.windows.get();
    services.localization = &o.localization;
    services.window = &window;
    auto* page = new ui::OverlayPage(std::move(services));
    layout->addWidget(page);
    host.resize(380, 700);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    auto* scroll = page->findChild<QScrollArea*>(QStringLiteral("OverlayScroll"));
    ASSERT_NE(scroll, nullptr);
    // Each state lays out another content height.
    const std::vector<std::function<void()>> states = {
        [] {},
        [&] { o.rig.vm->setStatusMessage(QStringLiteral("Ready for the next question")); },
        [&] { o.rig.vm->onError(QStringLiteral("The connection was refused."), std::nullopt); },
        [&] { await(o.rig.vm->setAppMode(AppMode::whisper)); },
    };
    for (std::size_t i = 0; i < states.size(); ++i) {
        states[i]();
        // The page resizes once the frame is laid out and the animations have ended.
        QTest::qWait(500);
        drainEvents();
        if (host.height() >= 780) continue;  // the largest window scrolls by design
        EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0)
            << "state " << i << ": window " << host.height() << ", content "
            << page->contentHeight();
    }
    capture(&host, QStringLiteral("overlay-real-window-") + locale.left(2));
}

INSTANTIATE_TEST_SUITE_P(Languages, OverlayScreens, ::testing::Values("en-US", "ru-RU"),
                         [](const auto& param) { return std::string(param.param).substr(0, 2); });
