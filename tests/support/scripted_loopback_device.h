#pragma once

#include "host/loopback/loopback_device.h"
#include "host/loopback/tarvex_loopback_capture.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tarvex::test {

// One thing the scripted device does when the capture polls it.
struct ScriptedStep {
    enum class Kind { Packet, Idle, PollFailure, ReadFailure, Gate };
    Kind kind = Kind::Idle;
    std::vector<std::byte> bytes;
    std::uint32_t frames = 0;
    bool silent = false;
    bool noData = false;

    // Interleaved samples; the frame count is samples / channels.
    static ScriptedStep floatFrames(const std::vector<float>& samples, int channels) {
        return packetOf(samples, channels);
    }
    static ScriptedStep int16Frames(const std::vector<std::int16_t>& samples, int channels) {
        return packetOf(samples, channels);
    }
    // Frames flagged silent; the bytes are garbage that must not be read.
    static ScriptedStep silence(std::uint32_t frames, std::size_t frameBytes) {
        ScriptedStep s{Kind::Packet, std::vector<std::byte>(frames * frameBytes, std::byte{0x7F}),
                       frames, true, false};
        return s;
    }
    // Frames delivered without a data pointer.
    static ScriptedStep withoutData(std::uint32_t frames) {
        return ScriptedStep{Kind::Packet, {}, frames, false, true};
    }
    // One poll that reports nothing pending.
    static ScriptedStep idle() { return ScriptedStep{}; }
    static ScriptedStep pollFailure() {
        return ScriptedStep{Kind::PollFailure, {}, 0, false, false};
    }
    // A packet is announced but cannot be read.
    static ScriptedStep readFailure() {
        return ScriptedStep{Kind::ReadFailure, {}, 1, false, false};
    }
    // Polls block here until the test opens the gate (or the capture interrupts).
    static ScriptedStep gate() { return ScriptedStep{Kind::Gate, {}, 0, false, false}; }

private:
    template <typename T>
    static ScriptedStep packetOf(const std::vector<T>& samples, int channels) {
        ScriptedStep s;
        s.kind = Kind::Packet;
        s.bytes.resize(samples.size() * sizeof(T));
        std::memcpy(s.bytes.data(), samples.data(), s.bytes.size());
        s.frames = static_cast<std::uint32_t>(samples.size() / std::size_t(channels));
        return s;
    }
};

// What one device (one capture run) is scripted to do.
struct ScriptedRun {
    host::LoopbackFormat format;
    host::DeviceError openError;
    host::DeviceError startError;
    std::vector<ScriptedStep> steps;
    // After the last step, a poll blocks until the capture interrupts the device.
    bool blockWhenDrained = false;
};

// Hands out scripted loopback devices, one per capture run, and records what the
// capture did with them. Runs without a script report nothing pending, forever.
class ScriptedLoopback : public std::enable_shared_from_this<ScriptedLoopback> {
public:
    struct Record {
        bool opened = false;
        bool started = false;
        bool drained = false;  // polled after its last step
        bool blocked = false;  // waiting in a blocking poll
        bool atGate = false;
        bool closed = false;
        int interrupts = 0;
        int pollsAfterDrain = 0;
        std::vector<std::uint32_t> released;
        std::thread::id openThread;
        std::thread::id closeThread;
    };

    static constexpr auto kGuard = std::chrono::seconds(20);

    void addRun(ScriptedRun run) {
        std::lock_guard lock(mutex_);
        scripts_.push_back(std::move(run));
    }

    host::TarvexLoopbackCapture::DeviceFactory factory() {
        return [self = shared_from_this()]() -> std::unique_ptr<host::LoopbackDevice> {
            return std::make_unique<Device>(self, self->takeRun());
        };
    }

    std::size_t devicesMade() const {
        std::lock_guard lock(mutex_);
        return records_.size();
    }
    Record record(std::size_t run) const {
        std::lock_guard lock(mutex_);
        return run < records_.size() ? records_[run] : Record{};
    }

    // Each waits at most kGuard, so a capture that never gets there fails the test
    // instead of hanging it.
    bool waitUntilDrained(std::size_t run) { return waitFor(run, &Record::drained); }
    bool waitUntilBlocked(std::size_t run) { return waitFor(run, &Record::blocked); }
    bool waitUntilClosed(std::size_t run) { return waitFor(run, &Record::closed); }
    bool waitUntilAtGate(std::size_t run) { return waitFor(run, &Record::atGate); }

    void openGate() {
        std::lock_guard lock(mutex_);
        gateOpen_ = true;
        changed_.notify_all();
    }
    bool waitUntilPolledIdle(std::size_t run, int polls) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kGuard, [&] {
            return run < records_.size() && records_[run].pollsAfterDrain >= polls;
        });
    }

    // Frees every blocked poll; lets a failing test end.
    void releaseAll() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    class Device final : public host::LoopbackDevice {
    public:
        Device(std::shared_ptr<ScriptedLoopback> owner, std::size_t run)
            : owner_(std::move(owner)), run_(run) {}

        std::string errorPrefix() const override { return "WASAPI"; }

        host::DeviceError openMixFormat(host::LoopbackFormat& format) override {
            std::lock_guard lock(owner_->mutex_);
            Record& r = record();
            r.opened = true;
            r.openThread = std::this_thread::get_id();
            owner_->changed_.notify_all();
            if (script().openError) return script().openError;
            format = script().format;
            return std::nullopt;
        }
        host::DeviceError startStream() override {
            std::lock_guard lock(owner_->mutex_);
            record().started = true;
            return script().startError;
        }
        host::DeviceError nextPacketSize(std::uint32_t& frames) override {
            std::unique_lock lock(owner_->mutex_);
            frames = 0;
            const auto& steps = script().steps;
            if (next_ >= steps.size()) {
                Record& r = record();
                r.drained = true;
                ++r.pollsAfterDrain;
                owner_->changed_.notify_all();
                if (script().blockWhenDrained) {
                    r.blocked = true;
                    owner_->changed_.notify_all();
                    owner_->changed_.wait(lock, [&] { return interrupted_ || owner_->released_; });
                    record().blocked = false;
                }
                return std::nullopt;
            }
            const ScriptedStep& step = steps[next_];
            switch (step.kind) {
                case ScriptedStep::Kind::Gate:
                    record().atGate = true;
                    owner_->changed_.notify_all();
                    owner_->changed_.wait(lock, [&] {
                        return owner_->gateOpen_ || interrupted_ || owner_->released_;
                    });
                    record().atGate = false;
                    ++next_;
                    return std::nullopt;
                case ScriptedStep::Kind::Idle:
                    ++next_;
                    return std::nullopt;
                case ScriptedStep::Kind::PollFailure:
                    ++next_;
                    return std::string("WASAPI: GetNextPacketSize failed");
                case ScriptedStep::Kind::Packet:
                case ScriptedStep::Kind::ReadFailure:
                    frames = step.frames;
                    return std::nullopt;
            }
            return std::nullopt;
        }
        host::DeviceError readPacket(host::LoopbackPacket& packet) override {
            std::lock_guard lock(owner_->mutex_);
            const ScriptedStep& step = script().steps.at(next_++);
            if (step.kind == ScriptedStep::Kind::ReadFailure)
                return std::string("WASAPI: GetBuffer failed");
            packet.frames = step.frames;
            packet.silent = step.silent;
            packet.data = step.noData ? nullptr : step.bytes.data();
            return std::nullopt;
        }
        void releasePacket(std::uint32_t frames) override {
            std::lock_guard lock(owner_->mutex_);
            record().released.push_back(frames);
        }
        void close() override {
            std::lock_guard lock(owner_->mutex_);
            Record& r = record();
            r.closed = true;
            r.closeThread = std::this_thread::get_id();
            owner_->changed_.notify_all();
        }
        void interrupt() override {
            std::lock_guard lock(owner_->mutex_);
            interrupted_ = true;
            ++record().interrupts;
            owner_->changed_.notify_all();
        }

    private:
        Record& record() { return owner_->records_[run_]; }
        const ScriptedRun& script() const { return owner_->runs_[run_]; }

        std::shared_ptr<ScriptedLoopback> owner_;
        std::size_t run_;
        std::size_t next_ = 0;
        bool interrupted_ = false;
    };

    std::size_t takeRun() {
        std::lock_guard lock(mutex_);
        runs_.push_back(scripts_.empty() ? ScriptedRun{} : std::move(scripts_.front()));
        if (!scripts_.empty()) scripts_.pop_front();
        records_.emplace_back();
        return runs_.size() - 1;
    }

    bool waitFor(std::size_t run, bool Record::*flag) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kGuard,
                                 [&] { return run < records_.size() && records_[run].*flag; });
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<ScriptedRun> scripts_;
    std::deque<ScriptedRun> runs_;  // deque: references stay valid as runs are added
    std::deque<Record> records_;
    bool released_ = false;
    bool gateOpen_ = false;
};

// Collects what a capture hands to its callbacks, from whichever thread.
class CaptureLog {
public:
    host::TarvexLoopbackCapture::ChunkCallback chunks() {
        return [this](host::PcmChunk chunk) {
            std::lock_guard lock(mutex_);
            chunks_.push_back(std::move(chunk));
            chunkThreads_.push_back(std::this_thread::get_id());
        };
    }
    host::TarvexLoopbackCapture::ErrorCallback errors() {
        return [this](const std::string& message) {
            std::lock_guard lock(mutex_);
            errors_.push_back(message);
        };
    }

    std::vector<host::PcmChunk> chunkList() const {
        std::lock_guard lock(mutex_);
        return chunks_;
    }
    std::vector<std::string> errorList() const {
        std::lock_guard lock(mutex_);
        return errors_;
    }
    std::vector<std::thread::id> chunkThreads() const {
        std::lock_guard lock(mutex_);
        return chunkThreads_;
    }
    // Every chunk's samples, in order.
    std::vector<std::int16_t> samples() const {
        std::vector<std::int16_t> out;
        for (const host::PcmChunk& chunk : chunkList())
            for (std::size_t i = 0; i + 1 < chunk.size(); i += 2)
                out.push_back(static_cast<std::int16_t>(chunk[i] | (chunk[i + 1] << 8)));
        return out;
    }

private:
    mutable std::mutex mutex_;
    std::vector<host::PcmChunk> chunks_;
    std::vector<std::thread::id> chunkThreads_;
    std::vector<std::string> errors_;
};

}  // namespace tarvex::test
