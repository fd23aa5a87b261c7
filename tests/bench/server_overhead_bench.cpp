// The server's own cost per realtime session: tarvex-server with its scripted backends (a fixed
// transcript and a fixed answer, at once) takes more and more sessions, each a WebSocket client
// on loopback signed in with its account's token and streaming speech-like audio at real-time
// pace, until a transcript comes more than a second after the chunk that completed its segment.
// Prints the largest session count that kept every transcript within that second, and the
// server's CPU and memory per session there.
#include "tests/bench/realtime_rig/bench_server.h"
#include "tests/bench/realtime_rig/process_stats.h"
#include "tests/bench/realtime_rig/ramp.h"
#include "tests/bench/realtime_rig/realtime_load.h"
#include "tests/bench/realtime_rig/stream_plan.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cmath>
#include <cstdio>
#include <exception>

using namespace tarvex::bench;

namespace {

constexpr int kChunkBytes = 24000;

// 0.75 s of something voiced: a few partials well above the silence threshold.
QByteArray voicedChunk() {
    QByteArray pcm(kChunkBytes, Qt::Uninitialized);
    auto* samples = reinterpret_cast<qint16*>(pcm.data());
    for (int i = 0; i < kChunkBytes / 2; ++i) {
        const double t = double(i) / 16000.0;
        samples[i] =
            qint16(1500 * std::sin(2 * M_PI * 180 * t) + 900 * std::sin(2 * M_PI * 720 * t) +
                   400 * std::sin(2 * M_PI * 2300 * t));
    }
    return pcm;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Ramps realtime sessions against tarvex-server --scripted-backends; prints the largest "
        "count where no transcript is more than --bound-ms late."));
    parser.addHelpOption();
    const QCommandLineOption server("server", "tarvex-server to run.", "PATH",
                                    QStringLiteral(TARVEX_SERVER_BINARY));
    const QCommandLineOption levels("levels", "Session counts to try, rising.", "N,N,...",
                                    "50,100,150,200,250,300,400,500,600,800,1000");
    const QCommandLineOption warmup("warmup", "Seconds each level settles before measuring.", "S",
                                    "5");
    const QCommandLineOption window("window", "Seconds each level is measured.", "S", "20");
    const QCommandLineOption bound("bound-ms", "Most a transcript may be late.", "MS", "1000");
    const QCommandLineOption answers("answer-every", "Seconds between each session's questions.",
                                     "S", "30");
    const QCommandLineOption require(
        "require", "Exit 1 unless at least this many sessions kept up.", "N", "0");
    parser.addOptions({server, levels, warmup, window, bound, answers, require});
    parser.process(app);
    const std::vector<int> ramp = parseLevels(parser.value(levels));
    if (ramp.empty()) {
        std::fprintf(stderr, "--levels: expected rising numbers, e.g. 50,100,200\n");
        return 2;
    }

    try {
        // Two chunks of speech between pauses of three: each is one segment, cut by the third
        // silent chunk (the flush interval would cut at the same chunk).
        const QByteArray voiced = voicedChunk();
        const QByteArray silent(kChunkBytes, '\0');
        const StreamPlan plan =
            planStream(voiced + voiced + silent + silent + silent, [](const QByteArray&) {
                return true;  // the scripted recogniser always has its text
            });

        BenchServer target(parser.value(server));
        const int accounts = (ramp.back() + 3) / 4;
        QElapsedTimer setup;
        setup.start();
        const std::vector<QByteArray> authorizations = target.createAccounts(accounts);
        std::printf("# %d accounts created in %.1f s\n", accounts, double(setup.elapsed()) / 1000);
        target.start({"--scripted-backends"});
        RealtimeLoad::runFor(std::chrono::seconds(1));
        const ProcessSample idle = sampleProcess(target.pid());

        RealtimeLoad load(plan, target.port());
        load.setAnswerInterval(std::chrono::seconds(parser.value(answers).toInt()));
        RampSettings settings;
        settings.levels = ramp;
        settings.warmup = std::chrono::milliseconds(qint64(parser.value(warmup).toDouble() * 1000));
        settings.window = std::chrono::milliseconds(qint64(parser.value(window).toDouble() * 1000));
        settings.overdueMs = parser.value(bound).toLongLong();
        settings.keptUp = [&settings](const LoadWindow& w) {
            return w.worstDelayMs() <= settings.overdueMs && w.overdue == 0;
        };
        std::printf("# tarvex-server %s, idle %.1f MiB; chunks of 0.75 s, delay bound %lld ms\n",
                    qPrintable(parser.value(server)), double(idle.residentKiB) / 1024.0,
                    static_cast<long long>(settings.overdueMs));
        const std::vector<RampStep> steps = runRamp(target, load, authorizations, settings);
        const std::optional<RampStep> best = lastKeptUp(steps);
        if (!target.running())
            std::printf("# the server stopped: %s\n", target.standardError().constData());

        const int sustained = best ? best->sessions : 0;
        printFigure("server_overhead_sessions_sustained", sustained, "sessions");
        printFigure("server_overhead_sessions_goal", 200, "sessions");
        if (best) {
            const LoadWindow& w = best->window;
            printFigure("server_overhead_transcript_delay_p50", double(w.delayPercentileMs(50)),
                        "ms");
            printFigure("server_overhead_transcript_delay_p95", double(w.delayPercentileMs(95)),
                        "ms");
            printFigure("server_overhead_transcript_delay_max", double(w.worstDelayMs()), "ms");
            printFigure("server_overhead_server_cpu", best->serverCpuPercent, "% of one core", 1);
            printFigure("server_overhead_server_cpu_per_session",
                        best->serverCpuPercent / sustained, "% of one core", 3);
            printFigure("server_overhead_server_rss", double(best->serverResidentKiB) / 1024.0,
                        "MiB", 1);
            printFigure("server_overhead_server_rss_idle", double(idle.residentKiB) / 1024.0, "MiB",
                        1);
            printFigure("server_overhead_server_rss_per_session",
                        double(best->serverResidentKiB - idle.residentKiB) / sustained, "KiB", 1);
            printFigure("server_overhead_generator_cpu", best->generatorCpuPercent, "% of one core",
                        1);
        }
        if (!steps.empty() && !steps.back().keptUp)
            printFigure("server_overhead_sessions_first_failing", steps.back().sessions,
                        "sessions");
        std::fflush(stdout);
        return sustained >= parser.value(require).toInt() ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "server_overhead_bench: %s\n", e.what());
        return 1;
    }
}
