#include "host/windows/win_wasapi_loopback.h"

#include "host/windows/windows_api.h"

#include <audioclient.h>
#include <avrt.h>
#include <mmdeviceapi.h>
#include <mmreg.h>
#include <objbase.h>
#include <wrl/client.h>

#include <algorithm>
#include <iterator>

namespace tarvex::host {

using Microsoft::WRL::ComPtr;

namespace {

// {BCDE0395-E52F-467C-8E3D-C4579291692E}
constexpr GUID kMMDeviceEnumeratorClass = {
    0xBCDE0395, 0xE52F, 0x467C, {0x8E, 0x3D, 0xC4, 0x57, 0x92, 0x91, 0x69, 0x2E}};
// KSDATAFORMAT_SUBTYPE_IEEE_FLOAT, {00000003-0000-0010-8000-00AA00389B71}
constexpr GUID kSubFormatIeeeFloat = {
    0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

// 100 ms in units of 100 ns.
constexpr REFERENCE_TIME kBufferDuration = 1000000;

static_assert(isFloatMixFormat(WAVE_FORMAT_IEEE_FLOAT, false));
static_assert(isFloatMixFormat(WAVE_FORMAT_EXTENSIBLE, true));
static_assert(!isFloatMixFormat(WAVE_FORMAT_EXTENSIBLE, false));
static_assert(!isFloatMixFormat(WAVE_FORMAT_PCM, true));

bool sameGuid(const GUID& a, const GUID& b) {
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           std::equal(std::begin(a.Data4), std::end(a.Data4), std::begin(b.Data4));
}

bool carriesFloats(const WAVEFORMATEX& format) {
    bool extensibleFloat = false;
    if (format.wFormatTag == WAVE_FORMAT_EXTENSIBLE &&
        format.cbSize >= sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX)) {
        const auto& extensible = reinterpret_cast<const WAVEFORMATEXTENSIBLE&>(format);
        extensibleFloat = sameGuid(extensible.SubFormat, kSubFormatIeeeFloat);
    }
    return isFloatMixFormat(format.wFormatTag, extensibleFloat);
}

}  // namespace

struct WasapiLoopbackDevice::State {
    HANDLE schedulerTask = nullptr;
    bool comInitialized = false;
    ComPtr<IMMDeviceEnumerator> enumerator;
    ComPtr<IMMDevice> endpoint;
    ComPtr<IAudioClient> client;
    ComPtr<IAudioCaptureClient> captureClient;
    WAVEFORMATEX* mixFormat = nullptr;
    bool started = false;

    void freeMixFormat() {
        if (mixFormat) CoTaskMemFree(mixFormat);
        mixFormat = nullptr;
    }
};

WasapiLoopbackDevice::WasapiLoopbackDevice() : state_(std::make_unique<State>()) {}

WasapiLoopbackDevice::~WasapiLoopbackDevice() {
    close();
}

DeviceError WasapiLoopbackDevice::openMixFormat(LoopbackFormat& format) {
    State& s = *state_;
    DWORD taskIndex = 0;
    s.schedulerTask = AvSetMmThreadCharacteristicsW(L"Audio", &taskIndex);
    // S_FALSE (already initialised) also has to be balanced by CoUninitialize.
    s.comInitialized = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));

    if (FAILED(CoCreateInstance(kMMDeviceEnumeratorClass, nullptr, CLSCTX_ALL,
                                __uuidof(IMMDeviceEnumerator),
                                reinterpret_cast<void**>(s.enumerator.GetAddressOf()))))
        return std::string("WASAPI: failed to create MMDeviceEnumerator");
    if (FAILED(
            s.enumerator->GetDefaultAudioEndpoint(eRender, eConsole, s.endpoint.GetAddressOf())) ||
        !s.endpoint)
        return std::string("WASAPI: failed to get default output device");
    if (FAILED(s.endpoint->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr,
                                    reinterpret_cast<void**>(s.client.GetAddressOf()))) ||
        !s.client)
        return std::string("WASAPI: failed to activate IAudioClient");
    if (FAILED(s.client->GetMixFormat(&s.mixFormat)) || !s.mixFormat ||
        s.mixFormat->nSamplesPerSec == 0)
        return std::string("WASAPI: GetMixFormat failed");

    format.sampleRate = static_cast<std::int32_t>(s.mixFormat->nSamplesPerSec);
    format.channels = s.mixFormat->nChannels;
    format.isFloat = carriesFloats(*s.mixFormat);
    format.bitsPerSample = s.mixFormat->wBitsPerSample;
    return std::nullopt;
}

DeviceError WasapiLoopbackDevice::startStream() {
    State& s = *state_;
    const HRESULT initialized =
        s.client->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_LOOPBACK,
                             kBufferDuration, 0, s.mixFormat, nullptr);
    s.freeMixFormat();
    if (FAILED(initialized)) return std::string("WASAPI: Initialize(loopback) failed");
    if (FAILED(s.client->GetService(__uuidof(IAudioCaptureClient),
                                    reinterpret_cast<void**>(s.captureClient.GetAddressOf()))) ||
        !s.captureClient)
        return std::string("WASAPI: GetService(IAudioCaptureClient) failed");
    if (FAILED(s.client->Start())) return std::string("WASAPI: Start failed");
    s.started = true;
    return std::nullopt;
}

DeviceError WasapiLoopbackDevice::nextPacketSize(std::uint32_t& frames) {
    UINT32 pending = 0;
    if (FAILED(state_->captureClient->GetNextPacketSize(&pending)))
        return std::string("WASAPI: GetNextPacketSize failed");
    frames = pending;
    return std::nullopt;
}

DeviceError WasapiLoopbackDevice::readPacket(LoopbackPacket& packet) {
    BYTE* data = nullptr;
    UINT32 frames = 0;
    DWORD flags = 0;
    if (FAILED(state_->captureClient->GetBuffer(&data, &frames, &flags, nullptr, nullptr)))
        return std::string("WASAPI: GetBuffer failed");
    packet.data = reinterpret_cast<const std::byte*>(data);
    packet.frames = frames;
    packet.silent = (flags & AUDCLNT_BUFFERFLAGS_SILENT) != 0;
    return std::nullopt;
}

void WasapiLoopbackDevice::releasePacket(std::uint32_t frames) {
    state_->captureClient->ReleaseBuffer(frames);
}

void WasapiLoopbackDevice::close() {
    State& s = *state_;
    if (s.started && s.client) s.client->Stop();
    s.started = false;
    s.freeMixFormat();
    s.captureClient.Reset();
    s.client.Reset();
    s.endpoint.Reset();
    s.enumerator.Reset();
    if (s.comInitialized) CoUninitialize();
    s.comInitialized = false;
    if (s.schedulerTask) AvRevertMmThreadCharacteristics(s.schedulerTask);
    s.schedulerTask = nullptr;
}

}  // namespace tarvex::host
