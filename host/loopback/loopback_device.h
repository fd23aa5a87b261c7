#pragma once

// Plain C++ only: the Windows backend includes this and is compile-checked without Qt.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace tarvex::host {

// What the output device plays, as the device delivers it.
struct LoopbackFormat {
    std::int32_t sampleRate = 48000;
    std::int32_t channels = 2;
    bool isFloat = true;
    std::int32_t bitsPerSample = 32;
};

// One block of interleaved frames, valid until it is released.
struct LoopbackPacket {
    // Null when the device has no data for the frames; they count as silence.
    const std::byte* data = nullptr;
    std::uint32_t frames = 0;
    bool silent = false;
};

// Empty on success, else the message for the capture's error callback.
using DeviceError = std::optional<std::string>;

// The system side of loopback capture: records what the default output device plays.
// One object serves one capture run. It is created on the thread that starts the
// capture; every call except `interrupt` is made on the capture thread, in this order:
// openMixFormat, startStream, then any number of nextPacketSize / readPacket /
// releasePacket, and close last (also after a failure, to release what was acquired).
class LoopbackDevice {
public:
    virtual ~LoopbackDevice() = default;

    // Names the backend at the start of the capture's own messages ("WASAPI").
    virtual std::string errorPrefix() const = 0;

    // Connects to the default output device and reads the format it plays in.
    virtual DeviceError openMixFormat(LoopbackFormat& format) = 0;
    // Starts delivering what the device plays, in the format read above.
    virtual DeviceError startStream() = 0;
    // Frames of the next pending packet, 0 when none is pending. The capture adds
    // " (inner)" to the message of a failure that follows a packet.
    virtual DeviceError nextPacketSize(std::uint32_t& frames) = 0;
    virtual DeviceError readPacket(LoopbackPacket& packet) = 0;
    // Gives back the packet last read; `frames` is the count it was read with.
    virtual void releasePacket(std::uint32_t frames) = 0;
    // Stops the stream and releases everything acquired since openMixFormat.
    virtual void close() = 0;

    // How long the capture sleeps when no packet is pending. Devices that deliver in large
    // fragments ask for longer naps, so an idle capture does not wake the machine for nothing.
    virtual std::chrono::milliseconds idlePoll() const { return std::chrono::milliseconds(5); }

    // Called from another thread when the capture stops, so a call that blocks the
    // capture thread returns soon. Devices whose calls never block ignore it.
    virtual void interrupt() {}
};

}  // namespace tarvex::host
