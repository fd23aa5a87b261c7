// Real-time speech against tarvex-server with its offline recogniser (pocketsphinx). First the
// decode time per second of audio, timed here on the very segments the server will cut from the
// streams; then more and more sessions, each a WebSocket client on loopback streaming that
// speech at real-time pace, until the backlog grows: transcripts that fall further and further
// behind the audio they are for. Prints the largest number of streams that kept up.
#include "server/speech/pocketsphinx_recognizer.h"
#include "tests/bench/realtime_rig/bench_server.h"
#include "tests/bench/realtime_rig/process_stats.h"
#include "tests/bench/realtime_rig/ramp.h"
#include "tests/bench/realtime_rig/realtime_load.h"
#include "tests/bench/realtime_rig/stream_plan.h"
#include "tests/support/speech_fixture.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <exception>

using namespace tarvex::bench;

namespace {

constexpr int kChunkBytes = 24000;
constexpr double kBytesPerSecond = 32000;

// CPU time of the calling thread: what a decode costs, however busy the machine is otherwise.
double threadCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

const char* const kSentences[] = {
    "Tell me about a project where you improved the performance of a service.",
    "Why do you want to work for our company?",
    "Describe a time you disagreed with your manager and how you resolved it.",
    "What is the difference between a process and a thread?",
    "How would you design a cache for a busy web application?",
    "Where do you see yourself in five years?",
    "Walk me through the last bug you fixed in production.",
    "What do you do when a deadline cannot be met?",
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Decode time of the offline recogniser, then real-time streams against tarvex-server "
        "until the backlog grows."));
    parser.addHelpOption();
    const QCommandLineOption server("server", "tarvex-server to run.", "PATH",
                                    QStringLiteral(TARVEX_SERVER_BINARY));
    const QCommandLineOption sentences("sentences", "Sentences each stream speaks in a loop (1-8).",
                                       "N", "8");
    const QCommandLineOption levels("levels", "Stream counts to try, rising.", "N,N,...",
                                    "1,2,3,4,5,6,7,8,10,12");
    const QCommandLineOption warmup("warmup", "Seconds each level settles before measuring.", "S",
                                    "15");
    const QCommandLineOption window("window", "Seconds each level is measured.", "S", "60");
    const QCommandLineOption trend(
        "max-trend",
        "Most the transcript delay may grow per second of streaming for a level to count as "
        "keeping up.",
        "S/S", "0.03");
    const QCommandLineOption require("require", "Exit 1 unless at least this many streams kept up.",
                                     "N", "0");
    const QCommandLineOption trace("trace", "Print every transcript as it arrives.");
    parser.addOptions({server, sentences, levels, warmup, window, trend, require, trace});
    parser.process(app);
    const std::vector<int> ramp = parseLevels(parser.value(levels));
    const int sentenceCount = parser.value(sentences).toInt();
    if (ramp.empty() || sentenceCount < 1 || sentenceCount > int(std::size(kSentences))) {
        std::fprintf(stderr, "--levels or --sentences out of range; see --help\n");
        return 2;
    }
    if (!tarvex::test::haveSpeechSynthesis()) {
        std::printf("needs espeak-ng and sox; skipped\n");
        return 77;
    }

    try {
        std::unique_ptr<tarvex::server::PocketsphinxRecognizer> recognizer;
        try {
            recognizer = std::make_unique<tarvex::server::PocketsphinxRecognizer>(
                tarvex::server::PocketsphinxRecognizer::defaultModel(), 1);
        } catch (const std::exception& e) {
            std::printf("no offline recognition model (%s); skipped\n", e.what());
            return 77;
        }

        // The loop each stream speaks: the sentences with a second between them, opened and
        // closed by silence so that every time round cuts the same way.
        QTemporaryDir scratch;
        const QByteArray silence(kChunkBytes * 2, '\0');
        QByteArray loop = silence;
        for (int i = 0; i < sentenceCount; ++i) {
            loop += tarvex::test::synthesizeSpeech(QString::fromLatin1(kSentences[i]),
                                                   scratch.filePath(QString::number(i)));
            loop += QByteArray(qsizetype(kBytesPerSecond), '\0');
        }
        loop += silence + QByteArray(kChunkBytes, '\0');

        // Every segment the server will be handed, decoded here first: its decode time, and
        // whether it gives text at all (no transcript is sent for one that does not).
        double decodeSeconds = 0, decodeWallSeconds = 0, segmentSeconds = 0;
        int segments = 0, empty = 0;
        std::vector<PlannedSegment> cut;
        const StreamPlan plan = planStream(
            loop,
            [&](const QByteArray& pcm) {
                QElapsedTimer timer;
                timer.start();
                const double cpuBefore = threadCpuSeconds();
                const QString heard = recognizer->recognize(pcm, QString()).trimmed();
                const bool text = !heard.isEmpty();
                if (parser.isSet(trace))
                    std::printf("# segment %d, %.2f s: %s\n", segments,
                                double(pcm.size()) / kBytesPerSecond, qPrintable(heard));
                // The first decode loads the model; it does not count.
                if (segments++ > 0) {
                    decodeSeconds += threadCpuSeconds() - cpuBefore;
                    decodeWallSeconds += double(timer.nsecsElapsed()) / 1e9;
                    segmentSeconds += double(pcm.size()) / kBytesPerSecond;
                }
                empty += text ? 0 : 1;
                return text;
            },
            &cut);
        const double loopSeconds = double(plan.frames.size()) * plan.chunkMs / 1000.0;
        // Segments overlap, so each second streamed is decoded more than once.
        double laterLoopSegmentSeconds = 0;
        for (const PlannedSegment& s : cut)
            if (s.laterLoop) laterLoopSegmentSeconds += double(s.pcm.size()) / kBytesPerSecond;
        const double rtf = decodeSeconds / segmentSeconds;
        const double perStreamedSecond = rtf * laterLoopSegmentSeconds / loopSeconds;
        std::printf(
            "# %d sentences, %.1f s a loop; %d segments decoded (%d without text), %.1f s of "
            "segment audio in %.2f s of CPU (%.2f s of wall time on this machine as it is)\n",
            sentenceCount, loopSeconds, segments, empty, segmentSeconds, decodeSeconds,
            decodeWallSeconds);
        printFigure("offline_decode_rtf", rtf, "s CPU per s of segment audio", 3);
        printFigure("offline_decode_per_streamed_second", perStreamedSecond,
                    "s CPU per s of streamed audio", 3);
        std::fflush(stdout);
        recognizer.reset();

        BenchServer target(parser.value(server));
        const int accounts = (ramp.back() + 3) / 4;
        const std::vector<QByteArray> authorizations = target.createAccounts(accounts);
        target.start({});
        RealtimeLoad load(plan, target.port());
        load.setTrace(parser.isSet(trace));
        RampSettings settings;
        settings.levels = ramp;
        settings.warmup = std::chrono::milliseconds(qint64(parser.value(warmup).toDouble() * 1000));
        settings.window = std::chrono::milliseconds(qint64(parser.value(window).toDouble() * 1000));
        // A transcript owed longer than a window has certainly fallen behind.
        settings.overdueMs = settings.window.count();
        const double maxTrend = parser.value(trend).toDouble();
        settings.keptUp = [maxTrend](const LoadWindow& w) {
            return w.overdue == 0 && w.delaySlope <= maxTrend;
        };
        const std::vector<RampStep> steps = runRamp(target, load, authorizations, settings);
        const std::optional<RampStep> best = lastKeptUp(steps);
        if (!target.running())
            std::printf("# the server stopped: %s\n", target.standardError().constData());

        const int sustained = best ? best->sessions : 0;
        printFigure("offline_streams_sustained", sustained, "streams");
        if (best) {
            const LoadWindow& w = best->window;
            printFigure("offline_streams_transcript_delay_p50", double(w.delayPercentileMs(50)),
                        "ms");
            printFigure("offline_streams_transcript_delay_p95", double(w.delayPercentileMs(95)),
                        "ms");
            printFigure("offline_streams_backlog_trend", w.delaySlope, "s per s", 3);
            printFigure("offline_streams_server_cpu", best->serverCpuPercent, "% of one core", 1);
            printFigure("offline_streams_generator_cpu", best->generatorCpuPercent, "% of one core",
                        1);
        }
        if (!steps.empty() && !steps.back().keptUp)
            printFigure("offline_streams_first_falling_behind", steps.back().sessions, "streams");
        std::fflush(stdout);
        return sustained >= parser.value(require).toInt() ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "offline_streams_bench: %s\n", e.what());
        return 1;
    }
}
