#include "tests/bench/realtime_rig/process_stats.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <unistd.h>

namespace tarvex::bench {

namespace {

QByteArray readProc(qint64 pid, const char* name) {
    QFile file(pid == 0 ? QStringLiteral("/proc/self/%1").arg(QLatin1String(name))
                        : QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

}  // namespace

ProcessSample sampleProcess(qint64 pid) {
    ProcessSample sample;
    const QByteArray stat = readProc(pid, "stat");
    // The command name may hold spaces and parentheses: fields are counted after its last ')'.
    const qsizetype end = stat.lastIndexOf(')');
    if (end < 0) return sample;
    const QList<QByteArray> fields = stat.mid(end + 2).split(' ');
    // utime and stime are fields 14 and 15 of the line, 12 and 13 after the name.
    if (fields.size() < 13) return sample;
    sample.cpuSeconds =
        double(fields[11].toLongLong() + fields[12].toLongLong()) / double(::sysconf(_SC_CLK_TCK));
    for (const QByteArray& line : readProc(pid, "status").split('\n')) {
        if (line.startsWith("VmRSS:")) {
            sample.residentKiB = line.mid(6).trimmed().split(' ').value(0).toLongLong();
            break;
        }
    }
    return sample;
}

double cpuPercent(const ProcessSample& before, const ProcessSample& after, double wallSeconds) {
    if (before.cpuSeconds < 0 || after.cpuSeconds < 0 || wallSeconds <= 0) return -1;
    return 100.0 * (after.cpuSeconds - before.cpuSeconds) / wallSeconds;
}

}  // namespace tarvex::bench
