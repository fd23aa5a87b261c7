// One mixing pass of the session pipeline (two audible 0.75 s chunks paired, levelled, mixed and
// handed on), next to a plain copy of the same bytes in the same run.
#include "app/session/audio_mixer.h"

#include <benchmark/benchmark.h>

#include <QtEndian>

#include <cstring>

namespace {

// 0.75 s of a square wave at 16 kHz.
QByteArray speechLike(int seed) {
    const int amplitude = 6000 + seed * 1000;
    const int period = 36 + seed * 4;
    QByteArray out(12000 * 2, '\0');
    for (int i = 0; i < 12000; ++i)
        qToLittleEndian<qint16>(qint16((i / (period / 2)) % 2 ? -amplitude : amplitude),
                                out.data() + 2 * i);
    return out;
}

void PlainCopyOfBothChunks(benchmark::State& state) {
    const QByteArray mic = speechLike(1);
    const QByteArray system = speechLike(2);
    QByteArray out(mic.size(), Qt::Uninitialized);
    for (auto _ : state) {
        std::memcpy(out.data(), mic.constData(), size_t(mic.size()));
        std::memcpy(out.data(), system.constData(), size_t(system.size()));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * (mic.size() + system.size()));
}
BENCHMARK(PlainCopyOfBothChunks);

// The link is taken to be down, so each pass ends in the bounded pending buffer, as it would in
// the session while it reconnects.
void PumpMixAndSendPass(benchmark::State& state) {
    qint64 clockMs = 0;
    tarvex::AudioMixer mixer([&clockMs] { return clockMs; });
    const QByteArray mic = speechLike(1);
    const QByteArray system = speechLike(2);
    size_t mixed = 0;
    for (auto _ : state) {
        clockMs += 750;
        mixer.queueSystem(system, true);
        mixer.queueMic(mic);
        for (const QByteArray& chunk : mixer.pump()) {
            mixer.bufferPending(chunk);
            ++mixed;
        }
    }
    if (mixed != size_t(state.iterations()) || !mixer.micQueue().empty())
        state.SkipWithError("chunks were not paired");
    state.SetBytesProcessed(int64_t(state.iterations()) * (mic.size() + system.size()));
}
BENCHMARK(PumpMixAndSendPass);

}  // namespace

BENCHMARK_MAIN();
