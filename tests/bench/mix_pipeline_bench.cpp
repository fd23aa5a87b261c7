// One mixing pass of the session pipeline (two audible 0.75 s chunks paired, levelled, mixed and
// handed on), next to a plain copy of the same bytes in the same run.
#include "tests/support/interview_session_rig.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstring>

namespace {

using tarvex::test::InterviewSessionRig;

QByteArray speechLike(int seed) {
    return tarvex::test::pcmWave(12000, 6000 + seed * 1000, 36 + seed * 4);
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

// The link is down during the run, so each pass ends in the bounded pending buffer rather than
// on a socket: what is measured is the pipeline, not the network.
void PumpMixAndSendPass(benchmark::State& state) {
    InterviewSessionRig rig;
    rig.startInterview();
    const QString reason = QStringLiteral("benchmark");
    tarvex::test::await(rig.ws->disconnect(reason));
    if (!rig.vm->isInterviewActive() || !rig.vm->isSystemAudioActive() || rig.ws->isConnected()) {
        state.SkipWithError("the interview did not start");
        return;
    }
    const QByteArray mic = speechLike(1);
    const QByteArray system = speechLike(2);
    for (auto _ : state) {
        rig.clockMs += 750;
        rig.vm->handleSystemAudioChunk(system);
        rig.vm->handleMicChunk(mic, QStringLiteral("interview"));
    }
    if (!rig.vm->micQueue().empty()) state.SkipWithError("chunks were not paired");
    state.SetBytesProcessed(int64_t(state.iterations()) * (mic.size() + system.size()));
}
BENCHMARK(PumpMixAndSendPass);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
