#pragma once

// Ratios between benchmarks of one run. Loops are timed with this thread's CPU clock, which other
// processes on a busy machine disturb far less than the wall clock; a baseline keeps its time per
// iteration under a name, and a benchmark compared with it reports the quotient as a counter.
#include <benchmark/benchmark.h>

#include <ctime>
#include <map>
#include <string>

namespace tarvex::bench {

inline double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Made just before a benchmark's loop, read just after it.
class CpuTimer {
public:
    CpuTimer() : start_(threadCpuSeconds()) {}
    double secondsPerIteration(const benchmark::State& state) const {
        return (threadCpuSeconds() - start_) / double(state.iterations());
    }

private:
    double start_;
};

inline std::map<std::string, double>& baselineSeconds() {
    static std::map<std::string, double> seconds;
    return seconds;
}

// Benchmarks run in the order they are registered, so a baseline registered first is measured
// first; its last run (the one the report shows) is the one that stays.
inline void recordBaseline(const std::string& name, double secondsPerIteration) {
    baselineSeconds()[name] = secondsPerIteration;
}

// The baseline's time per iteration; when a filter left the baseline out, `body` (one iteration
// of it) is timed here instead.
template <typename Body>
double baselineOrMeasure(const std::string& name, Body body) {
    const auto found = baselineSeconds().find(name);
    if (found != baselineSeconds().end()) return found->second;
    const double start = threadCpuSeconds();
    long iterations = 0;
    do {
        for (int i = 0; i < 100; ++i) body();
        iterations += 100;
    } while (threadCpuSeconds() - start < 0.05);
    recordBaseline(name, (threadCpuSeconds() - start) / double(iterations));
    return baselineSeconds()[name];
}

// How many times the baseline's time one iteration takes.
inline void reportRatio(benchmark::State& state, const char* counter, double secondsPerIteration,
                        double baselinePerIteration) {
    state.counters[counter] = secondsPerIteration / baselinePerIteration;
}

}  // namespace tarvex::bench
