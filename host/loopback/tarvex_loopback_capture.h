#pragma once

#include "host/loopback/loopback_device.h"
#include "host/loopback/loopback_pcm_converter.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace tarvex::host {

// Records what the default output device plays and hands it out as 16 kHz mono PCM
// chunks of a fixed length, from a capture thread of its own. Start, stop and
// destruction belong to one thread (the host's UI thread); the callbacks run on the
// capture thread and must not call stop.
class TarvexLoopbackCapture {
public:
    using ChunkCallback = std::function<void(PcmChunk)>;
    using ErrorCallback = std::function<void(const std::string&)>;
    // Makes the device for one run; called by every start that begins a run.
    using DeviceFactory = std::function<std::unique_ptr<LoopbackDevice>()>;

    static inline const std::string kThreadStartFailed = "Failed to start capture thread";

    explicit TarvexLoopbackCapture(DeviceFactory deviceFactory);
    ~TarvexLoopbackCapture();
    TarvexLoopbackCapture(const TarvexLoopbackCapture&) = delete;
    TarvexLoopbackCapture& operator=(const TarvexLoopbackCapture&) = delete;

    // True when capture runs afterwards, also when it ran already (then the given
    // callbacks are dropped and the run keeps its own and its chunk length); false when
    // the capture thread could not be started.
    bool start(std::int32_t chunkMs, ChunkCallback onChunk, ErrorCallback onError);
    // Returns when the capture thread has ended.
    void stop();

    bool isRunning() const { return running_.load(); }

private:
    void run(std::int32_t chunkMs);
    void capture(LoopbackDevice& device, std::int32_t chunkMs);
    // Waits for the next poll; a stop ends the wait early.
    void idleWait(std::chrono::milliseconds nap);
    void emitChunk(PcmChunk chunk);
    void emitError(const std::string& message);
    void joinEndedRun();

    std::atomic<bool> running_{false};
    std::thread thread_;
    std::mutex callbackMutex_;
    ChunkCallback onChunk_;
    ErrorCallback onError_;
    LoopbackPcmConverter converter_;

    DeviceFactory deviceFactory_;
    std::unique_ptr<LoopbackDevice> device_;
    std::mutex idleMutex_;
    std::condition_variable idleWake_;
};

}  // namespace tarvex::host
