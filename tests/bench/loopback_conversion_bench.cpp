// Cost of turning one second of 48 kHz stereo float loopback audio into 16 kHz mono
// int16 chunks, next to copying the same bytes, so the conversion reads as a ratio.
#include "host/loopback/loopback_pcm_converter.h"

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

void PlainCopy(benchmark::State& state) {
    const std::vector<float> source = oneSecond();
    std::vector<float> target(source.size());
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size() * sizeof(float));
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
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
    benchmark::DoNotOptimize(bytesOut);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size() * sizeof(float)));
}
BENCHMARK(ConvertOneSecond);

}  // namespace

BENCHMARK_MAIN();
