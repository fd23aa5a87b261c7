#pragma once

#include <QtGlobal>

namespace tarvex::bench {

// What /proc says about a process (0: this one) at one moment.
struct ProcessSample {
    double cpuSeconds = -1;   // user + system time so far; -1 when the process is gone
    qint64 residentKiB = -1;  // VmRSS
};

ProcessSample sampleProcess(qint64 pid = 0);

// The share of one core a process used between two samples taken `wallSeconds` apart, in percent.
double cpuPercent(const ProcessSample& before, const ProcessSample& after, double wallSeconds);

}  // namespace tarvex::bench
