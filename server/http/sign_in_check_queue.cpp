#include "server/http/sign_in_check_queue.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tarvex::server {

SignInCheckQueue::SignInCheckQueue(int threads, LaneLimits known, LaneLimits unknown)
    : threads_(threads) {
    if (threads_ < 1 || known.capacity < 1 || known.perSource < 1 || unknown.capacity < 1 ||
        unknown.perSource < 1)
        throw std::invalid_argument("sign-in check limits must be positive");
    known_.limits = known;
    unknown_.limits = unknown;
}

const QString* SignInCheckQueue::victimFor(const LaneState& lane, int newcomerHeld) {
    const QString* victim = nullptr;
    int victimHeld = 0;
    for (auto it = lane.sources.cbegin(); it != lane.sources.cend(); ++it) {
        if (it->waiting.empty() || it->held() <= victimHeld) continue;
        victim = &it.key();
        victimHeld = it->held();
    }
    // Only a source that would still hold at least as many as the newcomer gives way; equals
    // keep what they have, so a full lane of single checks refuses newcomers rather than
    // trading places for ever.
    return victim && victimHeld >= newcomerHeld + 2 ? victim : nullptr;
}

bool SignInCheckQueue::wouldAdmit(Lane lane, const QString& source) const {
    const LaneState& s = state(lane);
    const auto it = s.sources.constFind(source);
    const int held = it == s.sources.cend() ? 0 : it->held();
    if (held >= s.limits.perSource) return false;
    return s.held < s.limits.capacity || victimFor(s, held) != nullptr;
}

bool SignInCheckQueue::submit(Lane lane, const QString& source, Check check) {
    if (!wouldAdmit(lane, source)) return false;
    LaneState& s = state(lane);
    std::function<void()> pushedOut;
    if (s.held >= s.limits.capacity) {
        const auto newcomer = s.sources.constFind(source);
        const QString victimKey =
            *victimFor(s, newcomer == s.sources.cend() ? 0 : newcomer->held());
        Source& victim = s.sources[victimKey];
        pushedOut = std::move(victim.waiting.back().pushedOut);
        victim.waiting.pop_back();
        --s.held;
        if (victim.waiting.empty())
            s.turns.erase(std::find(s.turns.begin(), s.turns.end(), victimKey));
        if (victim.held() == 0) s.sources.remove(victimKey);
    }
    Source& mine = s.sources[source];
    if (mine.waiting.empty()) s.turns.push_back(source);
    mine.waiting.push_back(std::move(check));
    ++s.held;
    // The queue is consistent before any callback runs.
    if (pushedOut) pushedOut();
    startWhatFits();
    return true;
}

void SignInCheckQueue::finished(Lane lane, const QString& source) {
    LaneState& s = state(lane);
    const auto it = s.sources.find(source);
    if (it == s.sources.end() || it->running == 0) return;
    --it->running;
    --s.running;
    --s.held;
    if (it->held() == 0) s.sources.erase(it);
    startWhatFits();
}

SignInCheckQueue::Check SignInCheckQueue::takeNext(LaneState& lane) {
    const QString key = lane.turns.front();
    lane.turns.pop_front();
    Source& source = lane.sources[key];
    Check check = std::move(source.waiting.front());
    source.waiting.pop_front();
    ++source.running;
    ++lane.running;
    if (!source.waiting.empty()) lane.turns.push_back(key);
    return check;
}

void SignInCheckQueue::startWhatFits() {
    std::vector<std::function<void()>> starts;
    const int knownShare = std::max(1, threads_ - 1);
    while (known_.running + unknown_.running < threads_) {
        const bool knownMayRun =
            known_.waiting() > 0 && (known_.running < knownShare || unknown_.waiting() == 0);
        if (knownMayRun)
            starts.push_back(std::move(takeNext(known_).start));
        else if (unknown_.waiting() > 0)
            starts.push_back(std::move(takeNext(unknown_).start));
        else
            break;
    }
    for (auto& start : starts)
        if (start) start();
}

int SignInCheckQueue::inFlight() const {
    return known_.held + unknown_.held;
}

int SignInCheckQueue::running() const {
    return known_.running + unknown_.running;
}

}  // namespace tarvex::server
