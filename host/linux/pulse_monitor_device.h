#pragma once

#include "host/loopback/loopback_device.h"

#include <memory>

namespace tarvex::host {

// Loopback capture on PulseAudio (and PipeWire's PulseAudio server): records the
// monitor source of the default sink as 32-bit floats at the sink's own rate and
// channel count, so the server converts nothing.
class PulseMonitorDevice final : public LoopbackDevice {
public:
    PulseMonitorDevice();
    ~PulseMonitorDevice() override;
    PulseMonitorDevice(const PulseMonitorDevice&) = delete;
    PulseMonitorDevice& operator=(const PulseMonitorDevice&) = delete;

    std::string errorPrefix() const override { return "PulseAudio"; }
    DeviceError openMixFormat(LoopbackFormat& format) override;
    DeviceError startStream() override;
    DeviceError nextPacketSize(std::uint32_t& frames) override;
    DeviceError readPacket(LoopbackPacket& packet) override;
    void releasePacket(std::uint32_t frames) override;
    void close() override;
    // Half a fragment: data waits at most that long, and the capture wakes twenty times a second.
    std::chrono::milliseconds idlePoll() const override { return std::chrono::milliseconds(50); }
    // Ends a wait for the server during set-up.
    void interrupt() override;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace tarvex::host
