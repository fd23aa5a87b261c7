// Cost of turning one captured audio chunk into its "audio_chunk" frame, next
// to the base64 encoding alone, so the frame's own overhead reads as a ratio.
#include "app/server_link/tarvex_ws_client.h"

#include <benchmark/benchmark.h>

#include <QByteArray>

#include <random>

namespace {

// 0.75 s of 16 kHz mono 16-bit PCM.
QByteArray pcmChunk() {
    QByteArray pcm(24000, Qt::Uninitialized);
    std::mt19937 rng(7);
    for (char& c : pcm) c = static_cast<char>(rng());
    return pcm;
}

void PlainBase64(benchmark::State& state) {
    const QByteArray pcm = pcmChunk();
    for (auto _ : state) {
        QByteArray b64 = pcm.toBase64();
        benchmark::DoNotOptimize(b64);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * pcm.size());
}
BENCHMARK(PlainBase64);

void AudioChunkFrame(benchmark::State& state) {
    const QByteArray pcm = pcmChunk();
    const QString language = QStringLiteral("auto"), mode = QStringLiteral("interview"),
                  prompt = QStringLiteral("Answer briefly."), model = QStringLiteral("gpt-4o-mini");
    for (auto _ : state) {
        const QString b64 = QString::fromLatin1(pcm.toBase64());
        QString frame =
            tarvex::TarvexWsClient::audioChunkFrame(b64, language, mode, prompt, model, {});
        // What the socket sends: the frame's UTF-8 bytes.
        QByteArray wire = frame.toUtf8();
        benchmark::DoNotOptimize(wire);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * pcm.size());
}
BENCHMARK(AudioChunkFrame);

}  // namespace

BENCHMARK_MAIN();
