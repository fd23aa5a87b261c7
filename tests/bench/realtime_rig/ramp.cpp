#include "tests/bench/realtime_rig/ramp.h"

#include "tests/bench/realtime_rig/process_stats.h"

#include <QElapsedTimer>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

namespace tarvex::bench {

namespace {

double loadAverage() {
    double average[1] = {0};
    return ::getloadavg(average, 1) == 1 ? average[0] : -1;
}

}  // namespace

std::vector<RampStep> runRamp(BenchServer& server, RealtimeLoad& load,
                              const std::vector<QByteArray>& authorizations,
                              const RampSettings& settings) {
    std::vector<RampStep> steps;
    for (const int level : settings.levels) {
        const int have = load.sessions();
        if (level > have) {
            std::vector<QByteArray> more;
            for (int i = have; i < level; ++i) more.push_back(authorizations.at(size_t(i / 4)));
            load.addSessions(more, std::chrono::seconds(30));
        }
        RealtimeLoad::runFor(settings.warmup);
        QElapsedTimer wall;
        const ProcessSample serverBefore = sampleProcess(server.pid());
        const ProcessSample selfBefore = sampleProcess();
        wall.start();
        const qint64 from = load.now();
        RealtimeLoad::runFor(settings.window);
        const ProcessSample serverAfter = sampleProcess(server.pid());
        const ProcessSample selfAfter = sampleProcess();
        RampStep step;
        step.seconds = double(wall.nsecsElapsed()) / 1e9;
        step.sessions = level;
        step.window = load.window(from, settings.overdueMs);
        step.serverCpuPercent = cpuPercent(serverBefore, serverAfter, step.seconds);
        step.serverResidentKiB = serverAfter.residentKiB;
        step.generatorCpuPercent = cpuPercent(selfBefore, selfAfter, step.seconds);
        step.loadAverage = loadAverage();
        const LoadWindow& w = step.window;
        step.keptUp = server.running() && w.sessions == level && w.errors == 0 && w.closed == 0 &&
                      w.unexpectedTranscripts == 0 && !w.transcriptDelaysMs.empty() &&
                      settings.keptUp(w);
        std::printf(
            "# %4d sessions: %s; transcripts %zu, delay p50 %lld ms p95 %lld ms max %lld ms, "
            "backlog trend %+.3f s/s, overdue %d; answers %zu (max %lld ms); errors %d%s%s; "
            "server %.1f %% CPU %.1f MiB; generator %.1f %% CPU, sent up to %lld ms late; load "
            "%.1f\n",
            level, step.keptUp ? "kept up" : "FELL BEHIND", w.transcriptDelaysMs.size(),
            static_cast<long long>(w.delayPercentileMs(50)),
            static_cast<long long>(w.delayPercentileMs(95)),
            static_cast<long long>(w.worstDelayMs()), w.delaySlope, w.overdue,
            w.answerDelaysMs.size(),
            static_cast<long long>(w.answerDelaysMs.empty() ? 0 : w.answerDelaysMs.back()),
            w.errors, w.errors ? " first: " : "", qPrintable(w.firstError), step.serverCpuPercent,
            double(step.serverResidentKiB) / 1024.0, step.generatorCpuPercent,
            static_cast<long long>(w.sendLagMs), step.loadAverage);
        if (w.closed > 0 || w.sessions != level)
            std::printf("#       %d of %d sessions open, %d closed in the window\n", w.sessions,
                        level, w.closed);
        std::fflush(stdout);
        steps.push_back(step);
        if (!step.keptUp) break;
    }
    return steps;
}

std::optional<RampStep> lastKeptUp(const std::vector<RampStep>& steps) {
    std::optional<RampStep> best;
    for (const RampStep& step : steps) {
        if (!step.keptUp) break;
        best = step;
    }
    return best;
}

std::vector<int> parseLevels(const QString& text) {
    std::vector<int> levels;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int level = part.trimmed().toInt(&ok);
        if (!ok || level < 1 || (!levels.empty() && level <= levels.back())) return {};
        levels.push_back(level);
    }
    return levels;
}

void printFigure(const char* name, double value, const char* unit, int decimals) {
    std::printf("%s: %.*f %s\n", name, decimals, value, unit);
}

}  // namespace tarvex::bench
