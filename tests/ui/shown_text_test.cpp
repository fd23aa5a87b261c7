// How much of a long text a place on screen shows.
#include "app/ui/widgets/shown_text.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace tarvex::ui;

TEST(ShownText, AnExcerptCutsAfterTheLimitWithAnEllipsisAndNeverSplitsASurrogatePair) {
    const QString face = QString::fromUtf8("\xF0\x9F\x99\x82");  // two UTF-16 units
    const struct {
        const char* name;
        QString text;
        qsizetype limit;
        QString shown;
    } cases[] = {
        {"short", QStringLiteral("abc"), 5, QStringLiteral("abc")},
        {"exactly the limit", QStringLiteral("abcde"), 5, QStringLiteral("abcde")},
        {"one over", QStringLiteral("abcdef"), 5, QStringLiteral("abcde…")},
        {"a pair across the cut", QStringLiteral("abcd") + face + QStringLiteral("xyz"), 5,
         QStringLiteral("abcd…")},
        {"a pair before the cut", QStringLiteral("abc") + face + QStringLiteral("xyz"), 5,
         QStringLiteral("abc") + face + QStringLiteral("…")},
        {"empty", QString(), 5, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shownExcerpt(c.text, c.limit), c.shown);
    }
}

TEST(ShownText, LinesAreCutOneByOneAndAnOverlongWholeKeepsItsEnd) {
    const QString longLine(50, QLatin1Char('x'));
    EXPECT_EQ(shownLines(QStringLiteral("one\ntwo"), 10, 100), QStringLiteral("one\ntwo"));
    EXPECT_EQ(shownLines(QStringLiteral("one\n") + longLine + QStringLiteral("\nthree"), 10, 100),
              QStringLiteral("one\nxxxxxxxxxx…\nthree"))
        << "only the long line is cut";
    EXPECT_EQ(shownLines(QStringLiteral("\n\n") + longLine, 10, 100),
              QStringLiteral("\n\nxxxxxxxxxx…"))
        << "empty lines stay";

    QStringList many;
    for (int i = 0; i < 40; ++i) many << QStringLiteral("line %1").arg(i, 2, 10, QLatin1Char('0'));
    const QString shown = shownLines(many.join('\n'), 10, 40);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("…\n"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("line 38\nline 39"))) << "the newest lines stay";
    EXPECT_EQ(shown.size(), 2 + 40);
}
