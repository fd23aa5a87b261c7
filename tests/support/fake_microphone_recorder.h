#pragma once

#include "app/platform/microphone/microphone_recorder.h"
#include "app/support/callback_awaiter.h"

#include <vector>

namespace tarvex::test {

// A microphone that the test feeds by hand. It records what it was asked, can refuse
// permission or the start, and can hold either answer until the test releases it.
class FakeMicrophoneRecorder final : public MicrophoneRecorder {
public:
    QCoro::Task<bool> hasPermission() override {
        ++permissionQueries;
        if (holdPermission) {
            std::function<void(std::function<void(bool)>)> wait =
                [this](std::function<void(bool)> answer) { pendingPermission_ = answer; };
            co_await awaitCallback<bool>(std::move(wait));
        }
        co_return permission;
    }

    QCoro::Task<> start(RecordingConfig config) override {
        starts.push_back(config);
        if (holdStart) {
            std::function<void(std::function<void(bool)>)> wait =
                [this](std::function<void(bool)> go) { pendingStart_ = go; };
            co_await awaitCallback<bool>(std::move(wait));
        }
        if (startError) std::rethrow_exception(startError);
        recording = true;
    }

    void setStreamHandlers(MicrophoneStreamHandlers h) override { handlers = std::move(h); }

    QCoro::Task<> stop() override {
        ++stops;
        recording = false;
        co_return;
    }

    // Test side. Each returns whether somebody listened.
    bool push(const QByteArray& block) {
        const auto onData = handlers.onData;
        if (!onData) return false;
        onData(block);
        return true;
    }
    bool fail(std::exception_ptr error) {
        const auto onError = handlers.onError;
        if (!onError) return false;
        onError(error);
        return true;
    }
    bool listening() const { return bool(handlers.onData); }
    void releasePermission() {
        if (auto answer = std::exchange(pendingPermission_, {})) answer(true);
    }
    void releaseStart() {
        if (auto go = std::exchange(pendingStart_, {})) go(true);
    }

    bool permission = true;
    bool holdPermission = false;
    bool holdStart = false;
    std::exception_ptr startError;
    bool recording = false;
    int permissionQueries = 0;
    int stops = 0;
    std::vector<RecordingConfig> starts;
    MicrophoneStreamHandlers handlers;

private:
    std::function<void(bool)> pendingPermission_;
    std::function<void(bool)> pendingStart_;
};

}  // namespace tarvex::test
