// Cost of turning one second of 48 kHz stereo float loopback audio into 16 kHz mono int16 chunks:
// `x_realtime` is how many seconds of audio one second of CPU converts, and `ratio_to_copy` the
// cost in units of copying the same bytes in the same run.
#include "host/loopback/loopback_pcm_converter.h"
#include "tests/bench/cpu_ratio.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr int kChannels = 2;
// WASAPI hands out about 10 ms per packet.
constexpr std::size_t kPacketFrames = 480;

std::vector<float> oneSecond() {
    std::vector<float> samples(std::size_t(kRate) * kChannels);
    for (std::size_t k = 0; k < std::size_t(kRate); ++k) {
        const double t = double(k) / kRate;
        samples[2 * k] = float(0.6 * std::sin(2 * std::numbers::pi * 440 * t));
        samples[2 * k + 1] = float(0.3 * std::sin(2 * std::numbers::pi * 660 * t));
    }
    return samples;
}

void copyOneSecond(const std::vector<float>& source, std::vector<float>& target) {
    std::memcpy(target.data(), source.data(), source.size() * sizeof(float));
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
}

void PlainCopy(benchmark::State& state) {
    const std::vector<float> source = oneSecond();
    std::vector<float> target(source.size());
    const tarvex::bench::CpuTimer timer;
    for (auto _ : state) copyOneSecond(source, target);
    tarvex::bench::recordBaseline("copy", timer.secondsPerIteration(state));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size() * sizeof(float)));
}
BENCHMARK(PlainCopy);

void ConvertOneSecond(benchmark::State& state) {
    const std::vector<float> source = oneSecond();
    const std::atomic<bool> running{true};
    tarvex::host::LoopbackPcmConverter converter;
    std::size_t bytesOut = 0;
    const tarvex::host::LoopbackPcmConverter::ChunkSink sink = [&](tarvex::host::PcmChunk chunk) {
        bytesOut += chunk.size();
        benchmark::DoNotOptimize(chunk.data());
    };
    const tarvex::bench::CpuTimer timer;
    for (auto _ : state) {
        converter.reset({kRate, kChannels, true, 32}, 600);
        const auto* bytes = reinterpret_cast<const std::byte*>(source.data());
        const std::size_t frameBytes = kChannels * sizeof(float);
        for (std::size_t frame = 0; frame < std::size_t(kRate); frame += kPacketFrames) {
            converter.appendFrames(
                {bytes + frame * frameBytes, std::uint32_t(kPacketFrames), false});
            converter.resample(running, sink);
        }
    }
    const double seconds = timer.secondsPerIteration(state);
    state.counters["x_realtime"] = 1.0 / seconds;
    std::vector<float> target(source.size());
    tarvex::bench::reportRatio(
        state, "ratio_to_copy", seconds,
        tarvex::bench::baselineOrMeasure("copy", [&] { copyOneSecond(source, target); }));
    // Each second fills one 600 ms chunk of 16-bit samples; the next reset drops the rest.
    if (bytesOut != size_t(state.iterations()) * 600 * 16 * 2)
        state.SkipWithError("audio was lost");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size() * sizeof(float)));
}
BENCHMARK(ConvertOneSecond);

}  // namespace

BENCHMARK_MAIN();
