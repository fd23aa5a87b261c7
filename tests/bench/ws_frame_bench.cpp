// Cost of turning one captured audio chunk into the text the WebSocket sends, next to the Base64
// encoding alone in the same run; `ratio_to_base64` is the frame's cost in units of that encoding.
#include "app/server_link/audio_chunk_frame.h"
#include "app/server_link/tarvex_ws_client.h"
#include "tests/bench/cpu_ratio.h"

#include <benchmark/benchmark.h>

#include <QByteArray>

#include <random>

namespace {

using tarvex::bench::CpuTimer;

// 0.75 s of 16 kHz mono 16-bit PCM.
QByteArray pcmChunk() {
    QByteArray pcm(24000, Qt::Uninitialized);
    std::mt19937 rng(7);
    for (char& c : pcm) c = static_cast<char>(rng());
    return pcm;
}

const tarvex::AudioChunkFields kFields{QStringLiteral("auto"), QStringLiteral("interview"),
                                       QStringLiteral("Answer briefly."),
                                       QStringLiteral("gpt-4o-mini"), QString()};

void encodeBase64(const QByteArray& pcm) {
    QByteArray b64 = pcm.toBase64();
    benchmark::DoNotOptimize(b64.data());
}

QString fromBase64Text(const QByteArray& pcm) {
    return tarvex::TarvexWsClient::audioChunkFrame(
        QString::fromLatin1(pcm.toBase64()), kFields.language, kFields.sttMode,
        kFields.customPrompt, kFields.model, kFields.sttModel);
}

void PlainBase64(benchmark::State& state) {
    const QByteArray pcm = pcmChunk();
    const CpuTimer timer;
    for (auto _ : state) encodeBase64(pcm);
    tarvex::bench::recordBaseline("base64", timer.secondsPerIteration(state));
    state.SetBytesProcessed(int64_t(state.iterations()) * pcm.size());
}
BENCHMARK(PlainBase64);

// What the session does with a chunk: the frame's text, then its UTF-8 bytes, which QWebSocket
// makes of any text message before it masks and writes them.
void AudioChunkFrame(benchmark::State& state) {
    const QByteArray pcm = pcmChunk();
    QByteArray wire;
    const CpuTimer timer;
    for (auto _ : state) {
        const QString frame = tarvex::AudioChunkFrame::fromPcm(pcm, kFields);
        wire = frame.toUtf8();
        benchmark::DoNotOptimize(wire.data());
    }
    const double seconds = timer.secondsPerIteration(state);
    tarvex::bench::reportRatio(
        state, "ratio_to_base64", seconds,
        tarvex::bench::baselineOrMeasure("base64", [&pcm] { encodeBase64(pcm); }));
    if (wire != fromBase64Text(pcm).toUtf8()) state.SkipWithError("the two paths disagree");
    state.SetBytesProcessed(int64_t(state.iterations()) * pcm.size());
}
BENCHMARK(AudioChunkFrame);

// The same frame from Base64 text made beforehand (sendAudioChunkB64): the text is encoded,
// widened and copied once more on the way.
void AudioChunkFrameFromBase64Text(benchmark::State& state) {
    const QByteArray pcm = pcmChunk();
    const CpuTimer timer;
    for (auto _ : state) {
        QByteArray wire = fromBase64Text(pcm).toUtf8();
        benchmark::DoNotOptimize(wire.data());
    }
    const double seconds = timer.secondsPerIteration(state);
    tarvex::bench::reportRatio(
        state, "ratio_to_base64", seconds,
        tarvex::bench::baselineOrMeasure("base64", [&pcm] { encodeBase64(pcm); }));
    state.SetBytesProcessed(int64_t(state.iterations()) * pcm.size());
}
BENCHMARK(AudioChunkFrameFromBase64Text);

}  // namespace

BENCHMARK_MAIN();
