#pragma once

#include <QHash>
#include <QString>

#include <deque>
#include <functional>

namespace tarvex::server {

// Decides which password checks run on the few threads there are, and which wait or are refused.
// Two lanes: browsers known by a device cookie (a source is the account) and unknown browsers (a
// source is the address). A lane holds a bounded number of checks waiting or running, and a
// bounded number per source. When a lane is full, a source holding fewer checks than another
// pushes out that one's newest waiting check, so that a few busy sources cannot keep every other
// one out. Sources take turns within a lane; known browsers go first, but while unknown checks
// wait, known ones take at most all threads but one.
//
// It runs nothing itself: a check's `start` hands it to a thread, and the owner reports its end
// with finished(). UI thread only.
class SignInCheckQueue {
public:
    enum class Lane { Known, Unknown };
    struct LaneLimits {
        int capacity = 1;   // checks waiting or running in the lane
        int perSource = 1;  // of them, from one source
    };
    struct Check {
        std::function<void()> start;      // called once, when a thread is free for it
        std::function<void()> pushedOut;  // called instead when a fairer claim takes its place
    };

    SignInCheckQueue(int threads, LaneLimits known, LaneLimits unknown);

    // Whether submit() would take a check from this source now.
    bool wouldAdmit(Lane lane, const QString& source) const;
    // Takes the check (false: refused and dropped), pushing out another where fairness asks for
    // it, then starts what the threads allow.
    bool submit(Lane lane, const QString& source, Check check);
    // A started check of this lane and source has ended; the next one starts.
    void finished(Lane lane, const QString& source);

    // Checks waiting or running, in both lanes.
    int inFlight() const;
    int running() const;

private:
    struct Source {
        std::deque<Check> waiting;
        int running = 0;
        int held() const { return int(waiting.size()) + running; }
    };
    struct LaneState {
        LaneLimits limits;
        QHash<QString, Source> sources;
        std::deque<QString> turns;  // sources with checks waiting, in the order they are served
        int held = 0;
        int running = 0;
        int waiting() const { return held - running; }
    };

    LaneState& state(Lane lane) { return lane == Lane::Known ? known_ : unknown_; }
    const LaneState& state(Lane lane) const { return lane == Lane::Known ? known_ : unknown_; }
    // The source whose newest waiting check a newcomer holding `newcomerHeld` may push out.
    static const QString* victimFor(const LaneState& lane, int newcomerHeld);
    static Check takeNext(LaneState& lane);
    void startWhatFits();

    int threads_;
    LaneState known_;
    LaneState unknown_;
};

}  // namespace tarvex::server
