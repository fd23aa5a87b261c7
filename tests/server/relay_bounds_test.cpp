#include "server/realtime/relay_bounds.h"

#include <gtest/gtest.h>

using namespace tarvex::server;

namespace {

struct CutCase {
    const char* name;
    QString text;
    qsizetype max;
    QString expected;
};

inline void PrintTo(const CutCase& c, std::ostream* os) {
    *os << c.name;
}

class CutForRelay : public ::testing::TestWithParam<CutCase> {};

const QString kSmile = QString::fromUtf8("\xF0\x9F\x98\x80");  // one character, two UTF-16 units

}  // namespace

TEST_P(CutForRelay, KeepsTheStartWithinTheBound) {
    const CutCase& c = GetParam();
    const QString cut = cutForRelay(c.text, c.max);
    EXPECT_EQ(cut, c.expected);
    EXPECT_LE(cut.size(), c.max);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CutForRelay,
    ::testing::Values(
        CutCase{"shortTextUnchanged", "tell me about yourself", 40, "tell me about yourself"},
        CutCase{"exactlyTheBoundUnchanged", "0123456789", 10, "0123456789"},
        CutCase{"oneOverIsCut", "01234567890", 10, "012345678…"},
        // 20 of 200 may go to reach a space.
        CutCase{"endsAtAWordBoundary", QString(190, u'a') + " bbbbbbbbbbbbbbbbbbbbbbbbbbbbbb", 200,
                QString(190, u'a') + "…"},
        CutCase{"aBoundaryTooFarBackIsNotUsed", "aaaa " + QString(300, u'b'), 200,
                "aaaa " + QString(194, u'b') + "…"},
        CutCase{"spacesBeforeTheCutGo", QString(195, u'a') + "     " + QString(50, u'c'), 200,
                QString(195, u'a') + "…"},
        CutCase{"aNewlineIsABoundaryToo", QString(195, u'a') + "\n" + QString(50, u'c'), 200,
                QString(195, u'a') + "…"},
        CutCase{"aSurrogatePairIsNotSplit", QString(8, u'a') + kSmile + "zz", 10,
                QString(8, u'a') + "…"},
        CutCase{"aPairThatFitsStays", QString(7, u'a') + kSmile + "zz", 10,
                QString(7, u'a') + kSmile + "…"}),
    [](const auto& p) { return std::string(p.param.name); });
