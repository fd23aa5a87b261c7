// The overlay's building blocks on their own.
#include "app/ui/overlay/overlay_window_sizer.h"
#include "app/ui/overlay/transcript_card.h"
#include "app/ui/overlay/transcript_entry.h"
#include "app/ui/widgets/capsule_icon_button.h"
#include "app/ui/widgets/flow_layout.h"
#include "app/ui/widgets/hover_icon_button.h"
#include "app/ui/widgets/status_dot.h"
#include "app/ui/widgets/text_box.h"
#include "app/ui/widgets/tiny_action_button.h"
#include "tests/support/await.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QElapsedTimer>
#include <QLabel>
#include <QLayout>
#include <QPointer>

#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace tarvex;
using namespace tarvex::test;
using namespace tarvex::ui;

TEST(OverlayWindowSizer, ClampsAddsPaddingAndIgnoresSmallMoves) {
    OverlayWindowSizer sizer;
    EXPECT_EQ(sizer.resizeFor(0), std::nullopt) << "nothing laid out yet";
    EXPECT_EQ(sizer.resizeFor(-4), std::nullopt);
    EXPECT_EQ(sizer.resizeFor(300), QSize(380, 360)) << "the first build always resizes";
    EXPECT_EQ(sizer.resizeFor(900), QSize(380, 780));
    EXPECT_EQ(sizer.resizeFor(901), std::nullopt) << "clamped to the same height";
    EXPECT_EQ(sizer.resizeFor(500), QSize(380, 520));
    EXPECT_EQ(sizer.resizeFor(501), std::nullopt) << "a 1 px change does not resize";
    EXPECT_EQ(sizer.resizeFor(498.6), std::nullopt) << "1.4 px is below the threshold";
    EXPECT_EQ(sizer.resizeFor(498.5), QSize(380, 519)) << "1.5 px is enough";
    EXPECT_EQ(sizer.lastAppliedHeight(), 518.5);
}

// At 150 % a window manager keeps only even device heights (Qt asks for a resize increment of
// round(1.5) = 2); the window must come out at least as high as the content needs.
TEST(OverlayWindowSizer, ScaledHeightsSurviveTheWindowSystemsRounding) {
    struct Case {
        double content;
        double scale;
        int height;
    };
    for (const Case c :
         {Case{650, 1.0, 670}, Case{650, 1.5, 672}, Case{652, 1.5, 672}, Case{649.5, 1.5, 672},
          Case{650, 2.0, 670}, Case{650, 1.25, 670}, Case{760, 1.75, 778}}) {
        OverlayWindowSizer sizer;
        EXPECT_EQ(sizer.resizeFor(c.content, c.scale), QSize(380, c.height))
            << c.content << " at " << c.scale;
    }
    for (const double scale : {1.0, 1.25, 1.5, 1.75, 2.0, 2.5}) {
        const long step = std::max(1L, std::lround(scale));
        for (double target = 360; target <= 780; target += 0.5) {
            const int h = OverlayWindowSizer::heightKeptAtScale(target, scale);
            const long device = std::lround(h * scale);
            // What the window manager leaves of it, and what Qt then lays out.
            const long kept = device - device % step;
            const int laidOut = int(std::lround(double(kept) / scale));
            EXPECT_LE(h, 780) << target << " at " << scale;
            // Right under the largest height the content scrolls anyway.
            if (laidOut < target && target < 780 - 2 * step - 1)
                ADD_FAILURE() << target << " at " << scale << " gave " << h << ", laid out "
                              << laidOut;
            EXPECT_LE(h - target, 2.0 * step + 1) << target << " at " << scale;
        }
    }
}

TEST(ScrollToken, CountLastTimeAndLastText) {
    EXPECT_EQ(scrollToken({}), QString());
    const std::vector<TranscriptEntry> one{{"interviewer", "10:00:01", "Hello"}};
    EXPECT_EQ(scrollToken(one), QStringLiteral("1|10:00:01|Hello"));
    std::vector<TranscriptEntry> grown = one;
    grown.back().text = QStringLiteral("Hello there");
    EXPECT_NE(scrollToken(grown), scrollToken(one)) << "a longer last line is a change";
    const std::vector<TranscriptEntry> absent{{"candidate", "10:00:02", QString()}};
    EXPECT_EQ(scrollToken(absent), QStringLiteral("1|10:00:02|"));
}

namespace {

std::vector<TranscriptEntry> manyLines(int count, const QString& lastText) {
    std::vector<TranscriptEntry> out;
    for (int i = 0; i < count; ++i)
        out.push_back(
            {i % 2 ? "candidate" : "interviewer",
             QStringLiteral("10:00:%1").arg(i, 2, 10, QLatin1Char('0')),
             QStringLiteral("A reasonably long transcript line number %1 that wraps").arg(i)});
    out.back().text = lastText;
    return out;
}

}  // namespace

TEST(TranscriptCard, FollowsTheEndWhenOnlyTheLastTextChanges) {
    TranscriptCard card;
    card.resize(340, 260);
    card.setEntries(manyLines(30, QStringLiteral("last")));
    QSignalSpy scrolled(&card, &TranscriptCard::scrolledToEnd);
    card.show();
    ASSERT_TRUE(scrolled.wait(1000)) << "shown with lines, it jumps to the end";
    EXPECT_TRUE(scrolled.takeFirst().at(0).toBool());
    QScrollBar* bar = card.list()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());

    bar->triggerAction(QAbstractSlider::SliderToMinimum);  // the user scrolls up
    card.setEntries(
        manyLines(30, QStringLiteral("last, now with a much longer tail that wraps onto "
                                     "two or three more lines of the card")));
    ASSERT_TRUE(scrolled.wait(1000)) << "the token changed with the last text";
    EXPECT_EQ(bar->value(), bar->maximum());
    scrolled.clear();

    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    card.setEntries(card.entries());
    QTest::qWait(50);
    EXPECT_EQ(scrolled.count(), 0) << "the same transcript does not scroll";
    EXPECT_EQ(bar->value(), 0);
}

TEST(TranscriptCard, UpdatesOnlyChangedLinesAndRemovesExtraOnes) {
    TranscriptCard card;
    card.setEntries(manyLines(5, QStringLiteral("e")));
    EXPECT_EQ(card.countText(), QStringLiteral("5"));
    card.setEntries(manyLines(2, QStringLiteral("x")));
    EXPECT_EQ(card.countText(), QStringLiteral("2"));
    EXPECT_EQ(
        card.list()->widget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(),
        2);
    card.setEntries({});
    EXPECT_TRUE(card.showsEmptyMark());
    EXPECT_EQ(card.countText(), QString());
}

TEST(StatusDot, PulsesOnlyWhileActiveAndRestsAtZero) {
    StatusDot idle(false);
    EXPECT_FALSE(idle.isPulsing());
    StatusDot live(true);
    EXPECT_TRUE(live.isPulsing()) << "created active, it starts at once";
    live.setActive(false);
    EXPECT_FALSE(live.isPulsing());
    EXPECT_EQ(live.pulseValue(), 0.0);
    live.setActive(true);
    EXPECT_TRUE(live.isPulsing());
}

TEST(StatusDot, HoldsItsBreathWhileItsWindowIsHidden) {
    QWidget window;
    auto* dot = new StatusDot(true, &window);
    window.show();
    ASSERT_TRUE(dot->isPulsing());
    window.hide();
    EXPECT_FALSE(dot->isPulsing()) << "frames drawn for nobody";
    dot->setActive(false);
    dot->setActive(true);
    EXPECT_FALSE(dot->isPulsing()) << "turned on again while hidden";
    window.show();
    EXPECT_TRUE(dot->isPulsing()) << "shown again, it breathes again";
    dot->setActive(false);
    window.hide();
    window.show();
    EXPECT_FALSE(dot->isPulsing()) << "an inactive dot stays at rest when shown";
    EXPECT_EQ(dot->pulseValue(), 0.0);
}

TEST(StatusDot, BreathesOutAndBackWithinOnePeriod) {
    StatusDot dot(true);
    QElapsedTimer clock;
    clock.start();
    qreal highest = 0.0;
    bool cameBack = false;
    while (clock.elapsed() < 2 * StatusDot::kPulseMs + 400) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        highest = std::max(highest, dot.pulseValue());
        if (highest > 0.8 && dot.pulseValue() < 0.2) cameBack = true;
    }
    EXPECT_GT(highest, 0.8) << "out to nearly full";
    EXPECT_TRUE(cameBack) << "and back towards rest";
    EXPECT_LE(highest, 1.0);
}

TEST(IconButtons, AScreenReaderNamesThemByTheirTooltip) {
    HoverIconButton hover(QStringLiteral("tune"), HoverShape::circle);
    CapsuleIconButton capsule(QStringLiteral("close"), QStringLiteral("Close"), 14, 26);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&capsule)->text(QAccessible::Name),
              QStringLiteral("Close"));
    hover.setToolTip(QStringLiteral("Settings"));
    capsule.setToolTip(QStringLiteral("Schließen"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&hover)->text(QAccessible::Name),
              QStringLiteral("Settings"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&capsule)->text(QAccessible::Name),
              QStringLiteral("Schließen"))
        << "follows a new language";
}

TEST(Box, ShowsTrimmedTextOrThePlaceholder) {
    FixedBox box;
    EXPECT_EQ(box.height(), FixedBox::kHeight);
    EXPECT_EQ(box.shownText(), QStringLiteral("…"));
    EXPECT_TRUE(box.showsPlaceholder());
    EXPECT_TRUE(box.setText(QStringLiteral("  dictated words \n")));
    EXPECT_EQ(box.shownText(), QStringLiteral("dictated words"));
    EXPECT_FALSE(box.setText(QStringLiteral("dictated words"))) << "same trimmed text";
    box.setText(QStringLiteral(" \n "));
    EXPECT_TRUE(box.showsPlaceholder());
}

TEST(TinyActionButton, CutsALongLabelWithAnEllipsisAtAFixedWidth) {
    TinyActionButton button(QStringLiteral("unfold_less"),
                            QStringLiteral("Zusammenklappen und noch viel mehr Text"));
    button.setFixedButtonWidth(104);
    button.show();
    EXPECT_EQ(button.width(), 104);
    EXPECT_TRUE(button.shownLabel().endsWith(QStringLiteral("…")));
    TinyActionButton roomy(QStringLiteral("history"), QStringLiteral("History"));
    roomy.resize(roomy.sizeHint());
    EXPECT_EQ(roomy.shownLabel(), QStringLiteral("History"));
}

TEST(HoverIconButton, GrowsUnderThePointer) {
    HoverIconButton button(QStringLiteral("close"), HoverShape::circle);
    button.show();
    EXPECT_EQ(button.size(), QSize(34, 28));
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&button, &enter);
    EXPECT_TRUE(button.isHovered());
    EXPECT_TRUE(
        runUntil([&] { return button.iconScale() >= 1.099; }, std::chrono::milliseconds(1000)));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&button, &leave);
    EXPECT_FALSE(button.isHovered());
    EXPECT_TRUE(
        runUntil([&] { return button.iconScale() <= 1.001; }, std::chrono::milliseconds(1000)));
}

TEST(FlowLayout, WrapsRowsAndAlignsThemRight) {
    QWidget host;
    auto* flow = new FlowLayout(6, 6, Qt::AlignRight, &host);
    std::vector<QWidget*> items;
    for (int i = 0; i < 3; ++i) {
        auto* w = new QWidget(&host);
        w->setFixedSize(50, 20);
        flow->addWidget(w);
        items.push_back(w);
    }
    EXPECT_EQ(flow->heightForWidth(200), 20) << "all three fit in one row";
    EXPECT_EQ(flow->heightForWidth(110), 46) << "two rows";
    flow->setGeometry(QRect(0, 0, 110, 46));
    EXPECT_EQ(items[1]->geometry().right(), 109) << "rows end at the right edge";
    EXPECT_EQ(items[2]->geometry().top(), 26);
    EXPECT_EQ(items[2]->geometry().right(), 109);
}

namespace {

// The transcript text labels in the order the list shows them.
std::vector<QLabel*> shownTextLabels(const TranscriptCard& card) {
    std::vector<QLabel*> out;
    QLayout* layout = card.list()->widget()->layout();
    for (int i = 0; i < layout->count(); ++i)
        if (QWidget* line = layout->itemAt(i)->widget())
            out.push_back(line->findChild<QLabel*>(QStringLiteral("TranscriptText")));
    return out;
}

std::vector<TranscriptEntry> entriesFrom(int first, int count) {
    std::vector<TranscriptEntry> out;
    for (int i = first; i < first + count; ++i)
        out.push_back({i % 3 ? QStringLiteral("candidate") : QStringLiteral("interviewer"),
                       QStringLiteral("10:00:%1").arg(i % 60, 2, 10, QLatin1Char('0')),
                       QStringLiteral("phrase %1 ").arg(i).repeated(1 + i % 5)});
    return out;
}

}  // namespace

TEST(TranscriptCard, TellsWhenAListOnlyLostItsOldestLines) {
    const auto base = entriesFrom(0, 6);
    const struct {
        const char* name;
        std::vector<TranscriptEntry> after;
        size_t dropped;
    } cases[] = {
        {"one in, one out", entriesFrom(1, 6), 1},
        {"two in, two out", entriesFrom(2, 6), 2},
        {"the same list", base, 0},
        {"one more", entriesFrom(0, 7), 0},
        {"emptied", {}, 0},
        {"another list", entriesFrom(20, 6), 0},
        {"shifted but a kept line differs",
         [] {
             auto e = entriesFrom(1, 6);
             e[2].text += QStringLiteral("!");
             return e;
         }(),
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TranscriptCard::droppedFromFront(base, c.after), c.dropped);
    }
}

TEST(TranscriptCard, AFullListThatDropsItsOldestLineLeavesTheOtherLinesAsTheyAre) {
    TranscriptCard card;
    card.resize(340, 400);
    card.show();
    card.setEntries(entriesFrom(0, 200));
    drainEvents();
    const std::vector<QLabel*> before = shownTextLabels(card);
    ASSERT_EQ(before.size(), 200u);
    std::vector<QPointer<QLabel>> watched(before.begin(), before.end());

    card.setEntries(entriesFrom(1, 200));
    drainEvents();
    const std::vector<QLabel*> after = shownTextLabels(card);
    ASSERT_EQ(after.size(), 200u);
    EXPECT_TRUE(watched[0].isNull()) << "the oldest line's view is gone";
    for (size_t i = 1; i < 200; ++i) {
        ASSERT_EQ(after[i - 1], watched[i].data()) << "view " << i << " moved up unchanged";
    }
    const auto expected = entriesFrom(1, 200);
    for (size_t i = 0; i < 200; ++i) ASSERT_EQ(after[i]->text(), expected[i].text) << i;
}

TEST(TranscriptCard, ALineIsMeasuredAgainWhenItsTextWidthOrFontChanges) {
    TranscriptCard card;
    card.resize(340, 400);
    card.show();
    const auto lineHeight = [&] {
        drainEvents();
        return shownTextLabels(card).front()->height();
    };
    std::vector<TranscriptEntry> entries = {
        {QStringLiteral("candidate"), QStringLiteral("10:00:00"), QStringLiteral("word ")}};
    card.setEntries(entries);
    const int one = lineHeight();
    entries[0].text = QStringLiteral("word ").repeated(60);
    card.setEntries(entries);
    const int grown = lineHeight();
    EXPECT_GT(grown, one) << "a fragment that grew wraps onto more lines";
    card.resize(240, 400);
    const int narrower = lineHeight();
    EXPECT_GT(narrower, grown);
    QFont larger = card.font();
    larger.setPointSizeF(larger.pointSizeF() * 2);
    shownTextLabels(card).front()->setFont(larger);
    EXPECT_GT(lineHeight(), narrower);
}
