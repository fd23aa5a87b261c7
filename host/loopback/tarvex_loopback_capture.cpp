#include "host/loopback/tarvex_loopback_capture.h"

#include <chrono>
#include <stdexcept>

namespace tarvex::host {

TarvexLoopbackCapture::TarvexLoopbackCapture(DeviceFactory deviceFactory)
    : deviceFactory_(std::move(deviceFactory)) {}

TarvexLoopbackCapture::~TarvexLoopbackCapture() {
    stop();
}

bool TarvexLoopbackCapture::start(std::int32_t chunkMs, ChunkCallback onChunk,
                                  ErrorCallback onError) {
    if (running_.exchange(true)) return true;
    // A run that ended by itself (a failed read) still has to be joined.
    joinEndedRun();
    try {
        {
            std::lock_guard lock(callbackMutex_);
            onChunk_ = std::move(onChunk);
            onError_ = std::move(onError);
        }
        device_ = deviceFactory_ ? deviceFactory_() : nullptr;
        if (!device_) throw std::runtime_error("no loopback device");
        thread_ = std::thread([this, chunkMs] { run(chunkMs); });
        return true;
    } catch (...) {
        device_.reset();
        running_.store(false);
        emitError(kThreadStartFailed);
        return false;
    }
}

void TarvexLoopbackCapture::stop() {
    running_.store(false);
    if (!thread_.joinable()) return;
    {
        // Taking the lock orders the flag change before the wait's predicate check.
        std::lock_guard lock(idleMutex_);
    }
    idleWake_.notify_all();
    if (device_) device_->interrupt();
    thread_.join();
    device_.reset();
}

void TarvexLoopbackCapture::joinEndedRun() {
    if (thread_.joinable()) thread_.join();
    device_.reset();
}

void TarvexLoopbackCapture::run(std::int32_t chunkMs) {
    LoopbackDevice& device = *device_;
    capture(device, chunkMs);
    device.close();
}

void TarvexLoopbackCapture::capture(LoopbackDevice& device, std::int32_t chunkMs) {
    LoopbackFormat format;
    if (DeviceError error = device.openMixFormat(format)) {
        emitError(*error);
        return;
    }
    if (format.isFloat && format.bitsPerSample != 32) {
        emitError(device.errorPrefix() + ": unsupported float bit depth");
        return;
    }
    if (!format.isFloat && format.bitsPerSample != 16) {
        emitError(device.errorPrefix() + ": unsupported PCM bit depth");
        return;
    }
    if (DeviceError error = device.startStream()) {
        emitError(*error);
        return;
    }
    converter_.reset(format, chunkMs);
    const auto emit = [this](PcmChunk chunk) { emitChunk(std::move(chunk)); };

    while (running_.load()) {
        std::uint32_t pending = 0;
        if (DeviceError error = device.nextPacketSize(pending)) {
            // Ends the run but leaves it marked running until a stop.
            emitError(*error);
            return;
        }
        if (pending == 0) {
            idleWait(device.idlePoll());
            continue;
        }
        while (pending != 0 && running_.load()) {
            LoopbackPacket packet;
            if (DeviceError error = device.readPacket(packet)) {
                emitError(*error);
                running_.store(false);
                return;
            }
            converter_.appendFrames(packet);
            device.releasePacket(packet.frames);
            converter_.resample(running_, emit);
            if (DeviceError error = device.nextPacketSize(pending)) {
                emitError(*error + " (inner)");
                running_.store(false);
                return;
            }
        }
    }
}

void TarvexLoopbackCapture::idleWait(std::chrono::milliseconds nap) {
    std::unique_lock lock(idleMutex_);
    idleWake_.wait_for(lock, nap, [this] { return !running_.load(); });
}

void TarvexLoopbackCapture::emitChunk(PcmChunk chunk) {
    ChunkCallback callback;
    {
        std::lock_guard lock(callbackMutex_);
        callback = onChunk_;
    }
    if (callback) callback(std::move(chunk));
}

void TarvexLoopbackCapture::emitError(const std::string& message) {
    ErrorCallback callback;
    {
        std::lock_guard lock(callbackMutex_);
        callback = onError_;
    }
    if (callback) callback(message);
}

}  // namespace tarvex::host
