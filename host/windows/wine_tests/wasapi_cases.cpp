// The desktop program's WASAPI loopback device and the capture that drives it.
#include "host/loopback/tarvex_loopback_capture.h"
#include "host/windows/win_process_setup.h"
#include "host/windows/win_wasapi_loopback.h"
#include "host/windows/wine_tests/harness.h"
#include "host/windows/wine_tests/support.h"

#include <mmdeviceapi.h>
#include <objbase.h>
#include <propsys.h>
#include <wrl/client.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace tarvex::wine_tests {

namespace th = tarvex::host;
using Microsoft::WRL::ComPtr;

namespace {

// {BCDE0395-E52F-467C-8E3D-C4579291692E}
constexpr GUID kMMDeviceEnumeratorClass = {
    0xBCDE0395, 0xE52F, 0x467C, {0x8E, 0x3D, 0xC4, 0x57, 0x92, 0x91, 0x69, 0x2E}};
// PKEY_Device_FriendlyName
constexpr PROPERTYKEY kFriendlyName = {
    {0xa45c254e, 0xdf1c, 0x4efd, {0x80, 0x20, 0x67, 0xd1, 0x46, 0xa8, 0x50, 0xe0}}, 14};

// The description the test PulseAudio session gives its default sink.
constexpr const wchar_t* kSystemSinkName = L"tarvex-system-audio";

std::wstring friendlyName(IMMDevice& device) {
    ComPtr<IPropertyStore> properties;
    if (FAILED(device.OpenPropertyStore(STGM_READ, properties.GetAddressOf()))) return {};
    PROPVARIANT value;
    PropVariantInit(&value);
    std::wstring name;
    if (SUCCEEDED(properties->GetValue(kFriendlyName, &value)) && value.vt == VT_LPWSTR)
        name = value.pwszVal;
    PropVariantClear(&value);
    return name;
}

void outputDevicesAndMixFormat(Checks& checks) {
    {
        const th::ComApartment apartment;
        ComPtr<IMMDeviceEnumerator> enumerator;
        if (!checks.expect(
                SUCCEEDED(CoCreateInstance(kMMDeviceEnumeratorClass, nullptr, CLSCTX_ALL,
                                           __uuidof(IMMDeviceEnumerator),
                                           reinterpret_cast<void**>(enumerator.GetAddressOf()))),
                "the device enumerator is created"))
            return;
        ComPtr<IMMDeviceCollection> devices;
        UINT count = 0;
        const bool listed = SUCCEEDED(enumerator->EnumAudioEndpoints(eRender, DEVICE_STATE_ACTIVE,
                                                                     devices.GetAddressOf())) &&
                            SUCCEEDED(devices->GetCount(&count));
        std::vector<std::wstring> names;
        for (UINT i = 0; listed && i < count; ++i) {
            ComPtr<IMMDevice> device;
            if (SUCCEEDED(devices->Item(i, device.GetAddressOf())))
                names.push_back(friendlyName(*device.Get()));
        }
        std::string joined;
        for (const std::wstring& name : names) joined += " \"" + th::utf16ToUtf8(name) + "\"";
        checks.expect(listed && count >= 1, "output devices are listed:" + joined);
        checks.expect(std::find(names.begin(), names.end(), kSystemSinkName) != names.end(),
                      "the session's system sink is among them");
        ComPtr<IMMDevice> defaultOutput;
        checks.expect(SUCCEEDED(enumerator->GetDefaultAudioEndpoint(
                          eRender, eConsole, defaultOutput.GetAddressOf())) &&
                          defaultOutput,
                      "there is a default output device");
    }

    th::WasapiLoopbackDevice device;
    th::LoopbackFormat format;
    format.sampleRate = 0;
    format.channels = 0;
    format.bitsPerSample = 0;
    format.isFloat = false;
    const th::DeviceError error = device.openMixFormat(format);
    checks.expect(!error, "the mix format is read" + (error ? ": " + *error : std::string()));
    checks.expect(format.sampleRate == 44100 || format.sampleRate == 48000,
                  "the mix rate is the sink's (" + std::to_string(format.sampleRate) + " Hz)");
    checks.expect(format.channels == 2,
                  "the sink's two channels (" + std::to_string(format.channels) + ")");
    checks.expect(format.isFloat && format.bitsPerSample == 32, "32-bit float samples");
    device.close();
}

// What the capture's callbacks saw, from the capture thread.
struct CaptureReport {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> errors;
    int chunks = 0;
};

void loopbackFailureReachesErrorCallback(Checks& checks) {
    CaptureReport report;
    th::TarvexLoopbackCapture capture(
        [] { return std::unique_ptr<th::LoopbackDevice>(new th::WasapiLoopbackDevice()); });
    const auto onChunk = [&report](th::PcmChunk) {
        std::lock_guard lock(report.mutex);
        ++report.chunks;
        report.changed.notify_all();
    };
    const auto onError = [&report](const std::string& message) {
        std::lock_guard lock(report.mutex);
        report.errors.push_back(message);
        report.changed.notify_all();
    };
    checks.expect(capture.start(100, onChunk, onError), "the capture thread starts");
    std::vector<std::string> errors;
    {
        std::unique_lock lock(report.mutex);
        report.changed.wait_for(lock, std::chrono::milliseconds(kWaitMs),
                                [&] { return !report.errors.empty(); });
        errors = report.errors;
    }
    checks.expect(errors.size() == 1, "one error reaches the error callback");
    if (!errors.empty())
        checks.expect(errors[0] == "WASAPI: GetService(IAudioCaptureClient) failed",
                      "it names the step that failed: \"" + errors[0] + "\"");
    capture.stop();
    checks.expect(!capture.isRunning(), "the capture stops");
    std::lock_guard lock(report.mutex);
    checks.expect(report.chunks == 0, "no chunk was delivered");
}

void loopbackStreamStarts(Checks& checks) {
    th::WasapiLoopbackDevice device;
    th::LoopbackFormat format;
    const th::DeviceError opened = device.openMixFormat(format);
    if (!checks.expect(!opened, "the mix format is read")) return;
    const th::DeviceError started = device.startStream();
    checks.gap(!started,
               "the loopback stream starts" + (started ? ": " + *started : std::string()));
    std::uint32_t pending = 0;
    if (!started) checks.gap(!device.nextPacketSize(pending), "the pending packet size reads");
    device.close();
}

}  // namespace

std::vector<Case> wasapiCases() {
    return {
        {"wasapi.output_devices_and_mix_format", outputDevicesAndMixFormat},
        {"wasapi.loopback_failure_reaches_error_callback", loopbackFailureReachesErrorCallback},
        {"wasapi.loopback_stream_starts", loopbackStreamStarts,
         "loopback capture (AUDCLNT_STREAMFLAGS_LOOPBACK with IAudioCaptureClient)"},
    };
}

}  // namespace tarvex::wine_tests
