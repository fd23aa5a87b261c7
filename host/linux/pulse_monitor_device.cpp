#include "host/linux/pulse_monitor_device.h"

#include <pulse/pulseaudio.h>

#include <string>

namespace tarvex::host {

namespace {

// Fragment size asked of the server: small next to a chunk (a quarter of a second at the least)
// so a stop or a chunk never waits long, large enough that reading wakes the program only ten
// times a second.
constexpr pa_usec_t kFragment = 100 * PA_USEC_PER_MSEC;

// Holds the threaded main loop's lock for a scope.
class LoopLock {
public:
    explicit LoopLock(pa_threaded_mainloop* loop) : loop_(loop) {
        pa_threaded_mainloop_lock(loop_);
    }
    ~LoopLock() { pa_threaded_mainloop_unlock(loop_); }
    LoopLock(const LoopLock&) = delete;
    LoopLock& operator=(const LoopLock&) = delete;

private:
    pa_threaded_mainloop* loop_;
};

}  // namespace

struct PulseMonitorDevice::State {
    pa_threaded_mainloop* loop = nullptr;
    bool loopRunning = false;
    bool interrupted = false;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;

    std::string defaultSink;
    bool sinkFound = false;
    std::string monitorSource;
    pa_sample_spec sinkFormat{};
    pa_channel_map sinkChannels{};
    std::size_t frameBytes = 0;
    bool peeked = false;

    void signal() { pa_threaded_mainloop_signal(loop, 0); }

    // Waits (lock held) until `done` holds, the wait is interrupted, or `alive` fails.
    template <typename Done, typename Alive>
    bool waitFor(Done done, Alive alive) {
        while (!done()) {
            if (interrupted || !alive()) return false;
            pa_threaded_mainloop_wait(loop);
        }
        return true;
    }

    bool runOperation(pa_operation* operation) {
        if (!operation) return false;
        const bool finished =
            waitFor([&] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; },
                    [&] { return PA_CONTEXT_IS_GOOD(pa_context_get_state(context)); });
        if (!finished) pa_operation_cancel(operation);
        pa_operation_unref(operation);
        return finished;
    }

    bool streamReady() const {
        return context && stream && pa_context_get_state(context) == PA_CONTEXT_READY &&
               pa_stream_get_state(stream) == PA_STREAM_READY;
    }
};

PulseMonitorDevice::PulseMonitorDevice() : state_(std::make_unique<State>()) {
    state_->loop = pa_threaded_mainloop_new();
}

PulseMonitorDevice::~PulseMonitorDevice() {
    close();
    if (state_->loop) pa_threaded_mainloop_free(state_->loop);
}

DeviceError PulseMonitorDevice::openMixFormat(LoopbackFormat& format) {
    State& s = *state_;
    const std::string noServer = "PulseAudio: failed to connect to the sound server";
    if (!s.loop) return noServer;
    if (pa_threaded_mainloop_start(s.loop) < 0) return noServer;
    s.loopRunning = true;

    LoopLock lock(s.loop);
    s.context = pa_context_new(pa_threaded_mainloop_get_api(s.loop), "tarvex");
    if (!s.context) return noServer;
    pa_context_set_state_callback(
        s.context, [](pa_context*, void* self) { static_cast<State*>(self)->signal(); }, &s);
    if (pa_context_connect(s.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return noServer;
    const bool connected =
        s.waitFor([&] { return pa_context_get_state(s.context) == PA_CONTEXT_READY; },
                  [&] { return PA_CONTEXT_IS_GOOD(pa_context_get_state(s.context)); });
    if (!connected) return noServer;

    const bool gotServer = s.runOperation(pa_context_get_server_info(
        s.context,
        [](pa_context*, const pa_server_info* info, void* self) {
            auto* st = static_cast<State*>(self);
            if (info && info->default_sink_name) st->defaultSink = info->default_sink_name;
            st->signal();
        },
        &s));
    if (!gotServer || s.defaultSink.empty())
        return std::string("PulseAudio: failed to get default output device");

    const bool gotSink = s.runOperation(pa_context_get_sink_info_by_name(
        s.context, s.defaultSink.c_str(),
        [](pa_context*, const pa_sink_info* info, int eol, void* self) {
            auto* st = static_cast<State*>(self);
            if (eol == 0 && info) {
                st->sinkFound = true;
                st->sinkFormat = info->sample_spec;
                st->sinkChannels = info->channel_map;
                if (info->monitor_source_name) st->monitorSource = info->monitor_source_name;
            }
            st->signal();
        },
        &s));
    if (!gotSink || !s.sinkFound || s.monitorSource.empty())
        return std::string("PulseAudio: failed to get default output device");
    if (s.sinkFormat.rate == 0 || s.sinkFormat.channels == 0)
        return std::string("PulseAudio: failed to read the output format");

    format.sampleRate = static_cast<std::int32_t>(s.sinkFormat.rate);
    format.channels = s.sinkFormat.channels;
    format.isFloat = true;
    format.bitsPerSample = 32;
    return std::nullopt;
}

DeviceError PulseMonitorDevice::startStream() {
    State& s = *state_;
    LoopLock lock(s.loop);
    pa_sample_spec streamFormat{PA_SAMPLE_FLOAT32LE, s.sinkFormat.rate, s.sinkFormat.channels};
    s.frameBytes = pa_frame_size(&streamFormat);
    const pa_channel_map* channels =
        pa_channel_map_compatible(&s.sinkChannels, &streamFormat) ? &s.sinkChannels : nullptr;
    s.stream = pa_stream_new(s.context, "Tarvex system audio", &streamFormat, channels);
    if (!s.stream) return std::string("PulseAudio: failed to create the monitor stream");
    const auto wake = [](pa_stream*, void* self) { static_cast<State*>(self)->signal(); };
    pa_stream_set_state_callback(s.stream, wake, &s);

    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = static_cast<std::uint32_t>(-1);
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = static_cast<std::uint32_t>(-1);
    attr.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(kFragment, &streamFormat));
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY);
    if (pa_stream_connect_record(s.stream, s.monitorSource.c_str(), &attr, flags) < 0)
        return std::string("PulseAudio: failed to connect the monitor stream");
    const bool ready = s.waitFor([&] { return pa_stream_get_state(s.stream) == PA_STREAM_READY; },
                                 [&] { return PA_STREAM_IS_GOOD(pa_stream_get_state(s.stream)); });
    if (!ready) return std::string("PulseAudio: failed to connect the monitor stream");
    return std::nullopt;
}

DeviceError PulseMonitorDevice::nextPacketSize(std::uint32_t& frames) {
    State& s = *state_;
    LoopLock lock(s.loop);
    const std::size_t readable =
        s.streamReady() ? pa_stream_readable_size(s.stream) : static_cast<std::size_t>(-1);
    if (readable == static_cast<std::size_t>(-1))
        return std::string("PulseAudio: polling the monitor stream failed");
    // A partly filled fragment counts as pending; the read returns what there is.
    frames = static_cast<std::uint32_t>((readable + s.frameBytes - 1) / s.frameBytes);
    return std::nullopt;
}

DeviceError PulseMonitorDevice::readPacket(LoopbackPacket& packet) {
    State& s = *state_;
    LoopLock lock(s.loop);
    const void* data = nullptr;
    std::size_t bytes = 0;
    if (!s.streamReady() || pa_stream_peek(s.stream, &data, &bytes) < 0)
        return std::string("PulseAudio: reading the monitor stream failed");
    s.peeked = bytes > 0;
    // A hole in the stream comes without data: its frames count as silence.
    packet.data = static_cast<const std::byte*>(data);
    packet.frames = static_cast<std::uint32_t>(bytes / s.frameBytes);
    packet.silent = false;
    return std::nullopt;
}

void PulseMonitorDevice::releasePacket(std::uint32_t) {
    State& s = *state_;
    LoopLock lock(s.loop);
    if (s.peeked && s.stream) pa_stream_drop(s.stream);
    s.peeked = false;
}

void PulseMonitorDevice::close() {
    State& s = *state_;
    if (!s.loop) return;
    {
        LoopLock lock(s.loop);
        if (s.stream) {
            pa_stream_set_state_callback(s.stream, nullptr, nullptr);
            pa_stream_disconnect(s.stream);
            pa_stream_unref(s.stream);
            s.stream = nullptr;
        }
        if (s.context) {
            pa_context_set_state_callback(s.context, nullptr, nullptr);
            pa_context_disconnect(s.context);
            pa_context_unref(s.context);
            s.context = nullptr;
        }
        s.peeked = false;
    }
    // Not under the lock: stopping joins the loop's thread.
    if (s.loopRunning) pa_threaded_mainloop_stop(s.loop);
    s.loopRunning = false;
}

void PulseMonitorDevice::interrupt() {
    State& s = *state_;
    if (!s.loop) return;
    LoopLock lock(s.loop);
    s.interrupted = true;
    s.signal();
}

}  // namespace tarvex::host
