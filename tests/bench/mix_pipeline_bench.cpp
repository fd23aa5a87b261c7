// The mixing pipeline's work on one pair of 0.75 s chunks, next to a plain copy of the same bytes
// in the same run; `ratio_to_copy` is each pass's cost in units of that copy. Nothing here writes
// to a socket.
#include "app/session/audio_mixer.h"
#include "app/session/pcm16_levels.h"
#include "tests/bench/cpu_ratio.h"

#include <benchmark/benchmark.h>

#include <QtEndian>

#include <cstring>

namespace {

using tarvex::bench::CpuTimer;

// 0.75 s of a square wave at 16 kHz.
QByteArray speechLike(int amplitude, int period) {
    QByteArray out(12000 * 2, '\0');
    for (int i = 0; i < 12000; ++i)
        qToLittleEndian<qint16>(qint16((i / (period / 2)) % 2 ? -amplitude : amplitude),
                                out.data() + 2 * i);
    return out;
}

// The system side as capture hands it over.
const QByteArray kSystem = speechLike(8000, 44);
// A microphone at speaking level, and one loud enough that the pair is mixed under a scale.
const QByteArray kMic = speechLike(7000, 40);
const QByteArray kLoudMic = speechLike(25000, 40);

const QByteArray& micFor(const benchmark::State& state) {
    return state.range(0) ? kLoudMic : kMic;
}

void copyBothChunks(char* out) {
    std::memcpy(out, kMic.constData(), size_t(kMic.size()));
    std::memcpy(out, kSystem.constData(), size_t(kSystem.size()));
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
}

double copyBaseline() {
    static QByteArray out(kMic.size(), Qt::Uninitialized);
    return tarvex::bench::baselineOrMeasure("copy", [] { copyBothChunks(out.data()); });
}

void PlainCopyOfBothChunks(benchmark::State& state) {
    QByteArray out(kMic.size(), Qt::Uninitialized);
    const CpuTimer timer;
    for (auto _ : state) copyBothChunks(out.data());
    tarvex::bench::recordBaseline("copy", timer.secondsPerIteration(state));
    state.SetBytesProcessed(int64_t(state.iterations()) * (kMic.size() + kSystem.size()));
}
BENCHMARK(PlainCopyOfBothChunks);

// The mix of one pair alone: both sides measured, then added (under a scale for the loud pair).
void MixPreserveLevels(benchmark::State& state) {
    const QByteArray& mic = micFor(state);
    QByteArray mixed;
    const CpuTimer timer;
    for (auto _ : state) {
        mixed = tarvex::pcm16::mixPreserveLevels(mic, kSystem);
        benchmark::DoNotOptimize(mixed.data());
    }
    tarvex::bench::reportRatio(state, "ratio_to_copy", timer.secondsPerIteration(state),
                               copyBaseline());
    if (mixed.size() != kMic.size() || mixed == mic || mixed == kSystem)
        state.SkipWithError("the pair was not mixed");
    state.SetBytesProcessed(int64_t(state.iterations()) * (mic.size() + kSystem.size()));
}
BENCHMARK(MixPreserveLevels)->ArgName("loud_mic")->Arg(0)->Arg(1);

// One pass of the session's pipeline for a pair that arrives together: the system chunk levelled
// and queued, the microphone chunk queued, the pass pairing and mixing them.
void LevelPairAndMixPass(benchmark::State& state) {
    qint64 clockMs = 0;
    tarvex::AudioMixer mixer([&clockMs] { return clockMs; });
    const QByteArray& mic = micFor(state);
    size_t mixed = 0;
    const CpuTimer timer;
    for (auto _ : state) {
        clockMs += 750;
        mixer.queueSystem(kSystem, true);
        mixer.queueMic(mic);
        const std::vector<QByteArray> out = mixer.pump();
        benchmark::DoNotOptimize(out.data());
        mixed += out.size();
    }
    tarvex::bench::reportRatio(state, "ratio_to_copy", timer.secondsPerIteration(state),
                               copyBaseline());
    if (mixed != size_t(state.iterations()) || !mixer.micQueue().empty())
        state.SkipWithError("chunks were not paired");
    state.SetBytesProcessed(int64_t(state.iterations()) * (mic.size() + kSystem.size()));
}
BENCHMARK(LevelPairAndMixPass)->ArgName("loud_mic")->Arg(0)->Arg(1);

// The same pass while the link is down: each result ends in the bounded pending buffer, as it
// would in the session while it reconnects.
void PumpMixAndSendPass(benchmark::State& state) {
    qint64 clockMs = 0;
    tarvex::AudioMixer mixer([&clockMs] { return clockMs; });
    size_t mixed = 0;
    const CpuTimer timer;
    for (auto _ : state) {
        clockMs += 750;
        mixer.queueSystem(kSystem, true);
        mixer.queueMic(kMic);
        for (const QByteArray& chunk : mixer.pump()) {
            mixer.bufferPending(chunk);
            ++mixed;
        }
    }
    tarvex::bench::reportRatio(state, "ratio_to_copy", timer.secondsPerIteration(state),
                               copyBaseline());
    if (mixed != size_t(state.iterations()) || !mixer.micQueue().empty())
        state.SkipWithError("chunks were not paired");
    state.SetBytesProcessed(int64_t(state.iterations()) * (kMic.size() + kSystem.size()));
}
BENCHMARK(PumpMixAndSendPass);

}  // namespace

BENCHMARK_MAIN();
