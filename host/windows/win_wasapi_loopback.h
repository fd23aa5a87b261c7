#pragma once

#include "host/loopback/loopback_device.h"

#include <memory>

namespace tarvex::host {

// Loopback capture of the default render endpoint (console role) through WASAPI in
// shared mode. The capture thread is registered with the multimedia class scheduler
// and joins the multithreaded COM apartment for the length of the run.
class WasapiLoopbackDevice final : public LoopbackDevice {
public:
    WasapiLoopbackDevice();
    ~WasapiLoopbackDevice() override;
    WasapiLoopbackDevice(const WasapiLoopbackDevice&) = delete;
    WasapiLoopbackDevice& operator=(const WasapiLoopbackDevice&) = delete;

    std::string errorPrefix() const override { return "WASAPI"; }
    DeviceError openMixFormat(LoopbackFormat& format) override;
    DeviceError startStream() override;
    DeviceError nextPacketSize(std::uint32_t& frames) override;
    DeviceError readPacket(LoopbackPacket& packet) override;
    void releasePacket(std::uint32_t frames) override;
    void close() override;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Whether a mix format with this tag (and, for the extensible tag, this sub-format's
// first field and the rest of the GUID matching the KSDATAFORMAT base) carries floats.
constexpr bool isFloatMixFormat(std::uint16_t formatTag, bool extensibleSubFormatIsIeeeFloat) {
    constexpr std::uint16_t kIeeeFloat = 0x0003;
    constexpr std::uint16_t kExtensible = 0xFFFE;
    return formatTag == kIeeeFloat || (formatTag == kExtensible && extensibleSubFormatIsIeeeFloat);
}

}  // namespace tarvex::host
