#pragma once

#include "app/support/one_shot_timer.h"

#include <vector>

namespace tarvex::test {

// A timer that only fires when the test says so, and remembers every delay asked for.
class FakeOneShotTimer final : public OneShotTimer {
public:
    void start(std::chrono::milliseconds delay, std::function<void()> fire) override {
        delays.push_back(delay);
        fire_ = std::move(fire);
    }
    void cancel() override { fire_ = {}; }
    bool isActive() const override { return bool(fire_); }
    // Fires the pending shot; false when none is pending.
    bool fire() {
        auto f = std::move(fire_);
        fire_ = {};
        if (!f) return false;
        f();
        return true;
    }

    std::vector<std::chrono::milliseconds> delays;

private:
    std::function<void()> fire_;
};

}  // namespace tarvex::test
