#include "server/http/sign_in_check_queue.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

namespace tarvex::server {
namespace {

using Lane = SignInCheckQueue::Lane;

// Records which checks start and which are pushed out, by name ("lane:source#n").
struct Rig {
    explicit Rig(int threads, SignInCheckQueue::LaneLimits known,
                 SignInCheckQueue::LaneLimits unknown)
        : queue(threads, known, unknown) {}

    bool submit(Lane lane, const QString& source) {
        const QString name = QStringLiteral("%1:%2#%3")
                                 .arg(lane == Lane::Known ? "known" : "unknown", source)
                                 .arg(++submitted);
        return queue.submit(
            lane, source, {[this, name] { started << name; }, [this, name] { pushedOut << name; }});
    }
    // Ends the oldest running check of `source`.
    void finish(Lane lane, const QString& source) { queue.finished(lane, source); }

    SignInCheckQueue queue;
    QStringList started;
    QStringList pushedOut;
    int submitted = 0;
};

TEST(SignInCheckQueue, KnownBrowsersAreCheckedBeforeUnknownOnesThatWait) {
    Rig rig(2, {4, 2}, {8, 2});
    for (const char* address : {"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4"}) {
        ASSERT_TRUE(rig.submit(Lane::Unknown, address));
        ASSERT_TRUE(rig.submit(Lane::Unknown, address));
    }
    EXPECT_FALSE(rig.queue.wouldAdmit(Lane::Unknown, "10.0.0.4")) << "its own share is full";
    ASSERT_EQ(rig.started.size(), 2);
    EXPECT_TRUE(rig.submit(Lane::Known, "account|ana")) << "room of its own";
    EXPECT_EQ(rig.started.size(), 2) << "both threads are busy";
    rig.finish(Lane::Unknown, "10.0.0.1");
    ASSERT_EQ(rig.started.size(), 3);
    EXPECT_EQ(rig.started.last(), "known:account|ana#9") << "ahead of six waiting checks";
    EXPECT_TRUE(rig.pushedOut.isEmpty());
}

// Known browsers come first, but cannot take every thread from unknown ones that wait.
TEST(SignInCheckQueue, KnownBrowsersLeaveAThreadToUnknownOnesThatWait) {
    Rig rig(2, {4, 2}, {8, 2});
    ASSERT_TRUE(rig.submit(Lane::Unknown, "10.0.0.1"));
    ASSERT_TRUE(rig.submit(Lane::Unknown, "10.0.0.2"));
    ASSERT_TRUE(rig.submit(Lane::Unknown, "10.0.0.3"));
    ASSERT_TRUE(rig.submit(Lane::Known, "account|ana"));
    ASSERT_TRUE(rig.submit(Lane::Known, "account|bob"));
    rig.finish(Lane::Unknown, "10.0.0.1");
    rig.finish(Lane::Unknown, "10.0.0.2");
    EXPECT_EQ(rig.started, QStringList({"unknown:10.0.0.1#1", "unknown:10.0.0.2#2",
                                        "known:account|ana#4", "unknown:10.0.0.3#3"}));
    rig.finish(Lane::Unknown, "10.0.0.3");
    EXPECT_EQ(rig.started.last(), "known:account|bob#5") << "nothing unknown waits any more";
}

// Four addresses holding their full share fill the lane; a fifth still gets in, in place of the
// newest waiting check of one that holds more, and is served in its turn, not after them all.
TEST(SignInCheckQueue, AFewBusyAddressesCannotKeepAnotherOneOut) {
    Rig rig(2, {4, 2}, {8, 2});
    const QStringList attackers{"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4"};
    for (int round = 0; round < 2; ++round)
        for (const QString& a : attackers) ASSERT_TRUE(rig.submit(Lane::Unknown, a));
    ASSERT_TRUE(rig.submit(Lane::Unknown, "10.0.9.9"));
    ASSERT_EQ(rig.pushedOut.size(), 1);
    EXPECT_TRUE(rig.pushedOut.first().endsWith("#5") || rig.pushedOut.first().endsWith("#6") ||
                rig.pushedOut.first().endsWith("#7") || rig.pushedOut.first().endsWith("#8"))
        << "a waiting second check, never a running one: " << rig.pushedOut.first().toStdString();
    // The one pushed out cannot push back: its address would hold as many as the newcomer.
    const QString victim = rig.pushedOut.first().section(':', 1).section('#', 0, 0);
    EXPECT_FALSE(rig.submit(Lane::Unknown, victim));
    EXPECT_EQ(rig.pushedOut.size(), 1);

    int finishedBefore = 0;
    while (!rig.started.contains("unknown:10.0.9.9#9") && finishedBefore < 8) {
        const QString oldest = rig.started.at(finishedBefore).section(':', 1).section('#', 0, 0);
        rig.finish(Lane::Unknown, oldest);
        ++finishedBefore;
    }
    // After one turn of each address that was waiting before it; first come, first served would
    // have put it behind all six waiting checks.
    EXPECT_LE(finishedBefore, 5);
}

// With every place held by a different address, a newcomer is refused rather than trading
// places with an equal.
TEST(SignInCheckQueue, EqualSharesAreNotTraded) {
    Rig rig(1, {2, 1}, {4, 2});
    for (const char* address : {"a", "b", "c", "d"})
        ASSERT_TRUE(rig.submit(Lane::Unknown, address));
    EXPECT_FALSE(rig.queue.wouldAdmit(Lane::Unknown, "e"));
    EXPECT_FALSE(rig.submit(Lane::Unknown, "e"));
    EXPECT_TRUE(rig.pushedOut.isEmpty());
    EXPECT_EQ(rig.queue.inFlight(), 4);
    rig.finish(Lane::Unknown, "a");
    EXPECT_TRUE(rig.submit(Lane::Unknown, "e")) << "a place freed";
}

TEST(SignInCheckQueue, EachLaneKeepsItsOwnLimits) {
    Rig rig(1, {3, 2}, {2, 1});
    EXPECT_TRUE(rig.submit(Lane::Known, "account|ana"));
    EXPECT_TRUE(rig.submit(Lane::Known, "account|ana"));
    EXPECT_FALSE(rig.submit(Lane::Known, "account|ana")) << "one account's share";
    EXPECT_TRUE(rig.submit(Lane::Known, "account|bob"));
    // The known lane is full: a third account takes the place of ana's second check, a fourth
    // finds everyone holding one.
    EXPECT_TRUE(rig.submit(Lane::Known, "account|cyd"));
    EXPECT_EQ(rig.pushedOut, QStringList({"known:account|ana#2"}));
    EXPECT_FALSE(rig.submit(Lane::Known, "account|dan"));
    EXPECT_TRUE(rig.submit(Lane::Unknown, "a"));
    EXPECT_FALSE(rig.submit(Lane::Unknown, "a"));
    EXPECT_TRUE(rig.submit(Lane::Unknown, "b"));
    EXPECT_EQ(rig.queue.inFlight(), 5);
    EXPECT_EQ(rig.queue.running(), 1);
}

// Within a lane, sources take turns: a source served goes to the back of the line, however many
// checks it has waiting.
TEST(SignInCheckQueue, SourcesTakeTurns) {
    Rig rig(1, {2, 1}, {8, 3});
    ASSERT_TRUE(rig.submit(Lane::Unknown, "a"));  // starts at once
    ASSERT_TRUE(rig.submit(Lane::Unknown, "a"));
    ASSERT_TRUE(rig.submit(Lane::Unknown, "a"));
    ASSERT_TRUE(rig.submit(Lane::Unknown, "b"));
    ASSERT_TRUE(rig.submit(Lane::Unknown, "c"));
    for (const char* source : {"a", "a", "b", "c"}) rig.finish(Lane::Unknown, source);
    EXPECT_EQ(rig.started, QStringList({"unknown:a#1", "unknown:a#2", "unknown:b#4", "unknown:c#5",
                                        "unknown:a#3"}));
}

}  // namespace
}  // namespace tarvex::server
