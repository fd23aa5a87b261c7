#pragma once

#include "app/support/one_shot_timer.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace tarvex::test {

// One-shot timers that fire only when the test says so, found by their delay.
struct TimerHub {
    class Timer final : public OneShotTimer {
    public:
        explicit Timer(TimerHub& hub) : hub_(hub) { hub_.live.push_back(this); }
        ~Timer() override { std::erase(hub_.live, this); }
        void start(std::chrono::milliseconds delay, std::function<void()> fire) override {
            delay_ = delay;
            fire_ = std::move(fire);
        }
        void cancel() override { fire_ = {}; }
        bool isActive() const override { return bool(fire_); }
        std::chrono::milliseconds delay() const { return delay_; }
        void fire() {
            auto f = std::move(fire_);
            fire_ = {};
            if (f) f();
        }

    private:
        TimerHub& hub_;
        std::chrono::milliseconds delay_{0};
        std::function<void()> fire_;
    };

    std::vector<Timer*> pending(std::chrono::milliseconds delay) const {
        std::vector<Timer*> out;
        for (Timer* t : live)
            if (t->isActive() && t->delay() == delay) out.push_back(t);
        return out;
    }
    // Fires every pending timer of this delay; false when there was none.
    bool fire(std::chrono::milliseconds delay) {
        const auto due = pending(delay);
        for (Timer* t : due)
            if (std::find(live.begin(), live.end(), t) != live.end()) t->fire();
        return !due.empty();
    }

    // Fires whatever is pending, again and again, until nothing is (or the bound is reached), so
    // work that waits on these timers ends before the test does; true when it settled.
    bool settle(const std::function<void()>& betweenRounds, int rounds = 5000) {
        for (int i = 0; i < rounds; ++i) {
            std::vector<Timer*> due;
            for (Timer* t : live)
                if (t->isActive()) due.push_back(t);
            if (due.empty()) return true;
            for (Timer* t : due)
                if (std::find(live.begin(), live.end(), t) != live.end()) t->fire();
            betweenRounds();
        }
        return false;
    }

    std::vector<Timer*> live;
};

}  // namespace tarvex::test
