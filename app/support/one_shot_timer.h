#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace tarvex {

// A cancellable one-shot timer; injected where tests must not wait for real time.
class OneShotTimer {
public:
    virtual ~OneShotTimer() = default;
    // Replaces any pending shot.
    virtual void start(std::chrono::milliseconds delay, std::function<void()> fire) = 0;
    virtual void cancel() = 0;
    virtual bool isActive() const = 0;
};

class QtOneShotTimer final : public OneShotTimer {
public:
    QtOneShotTimer() {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto fire = std::move(fire_);
            fire_ = {};
            if (fire) fire();
        });
    }
    void start(std::chrono::milliseconds delay, std::function<void()> fire) override {
        fire_ = std::move(fire);
        timer_.start(delay);
    }
    void cancel() override {
        timer_.stop();
        fire_ = {};
    }
    bool isActive() const override { return timer_.isActive(); }

private:
    QTimer timer_;
    std::function<void()> fire_;
};

}  // namespace tarvex
