#pragma once

#include "tests/bench/realtime_rig/bench_server.h"
#include "tests/bench/realtime_rig/realtime_load.h"

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace tarvex::bench {

// One step of a ramp: this many sessions, how they did, and what the two processes cost.
struct RampStep {
    int sessions = 0;
    bool keptUp = false;
    LoadWindow window;
    double seconds = 0;
    double serverCpuPercent = 0;     // of one core
    qint64 serverResidentKiB = 0;    // at the end of the window
    double generatorCpuPercent = 0;  // this process, of one core
    double loadAverage = 0;          // the machine's, over the last minute
};

struct RampSettings {
    std::vector<int> levels;
    std::chrono::milliseconds warmup{5000};
    std::chrono::milliseconds window{20000};
    // A transcript owed this long counts as overdue.
    qint64 overdueMs = 1000;
    // Whether a window kept up.
    std::function<bool(const LoadWindow&)> keptUp;
};

// Adds sessions level by level (each authorised by the next header, four to an account), lets
// each level settle for `warmup`, measures it for `window`, prints one line per level and stops
// at the first level that does not keep up. Returns every level measured.
std::vector<RampStep> runRamp(BenchServer& server, RealtimeLoad& load,
                              const std::vector<QByteArray>& authorizations,
                              const RampSettings& settings);

// The last level that kept up, if any did, counting only the levels before the first failure.
std::optional<RampStep> lastKeptUp(const std::vector<RampStep>& steps);

// "1,2,4" as numbers; empty when malformed.
std::vector<int> parseLevels(const QString& text);

// One "name: value unit" line, as scripts/bench collects them.
void printFigure(const char* name, double value, const char* unit, int decimals = 0);

}  // namespace tarvex::bench
