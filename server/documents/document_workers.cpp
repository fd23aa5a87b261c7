#include "server/documents/document_workers.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <string>

#include <cerrno>

#include <sys/resource.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#include <csignal>
#endif

namespace tarvex::server {

namespace {

// What a worker may write: the text cap in UTF-8, with room.
constexpr qint64 kMaxWorkerOutputBytes = 8 * 1024 * 1024;
// Document work yields the CPU to the threads that serve connections.
constexpr int kWorkerNice = 10;
// However a job spent its time (waiting for a worker, or starved of the CPU on a busy machine),
// it is given up after this many time limits.
constexpr int kWallClockLimits = 4;

// The CPU time a process has used so far, in milliseconds: 0 when it cannot be read (not
// started yet, or gone), nothing where the system does not say.
std::optional<qint64> cpuMilliseconds(qint64 pid) {
#ifdef __linux__
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly)) return 0;
    const QByteArray text = stat.readAll();
    // After the command in parentheses: state is field 3, utime 14 and stime 15.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const qint64 ticks = fields.value(11).toLongLong() + fields.value(12).toLongLong();
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    return perSecond > 0 ? ticks * 1000 / perSecond : 0;
#else
    Q_UNUSED(pid);
    return std::nullopt;
#endif
}

}  // namespace

void niceThisThread() {
#ifdef __linux__
    ::setpriority(PRIO_PROCESS, ::gettid(), kWorkerNice);
#endif
}

namespace {

PdfTextResult unreadable(const QString& error) {
    PdfTextResult result;
    result.error = error;
    return result;
}

PdfTextResult fromWorkerOutput(const QByteArray& out) {
    if (out.isEmpty())
        return unreadable(QStringLiteral("The PDF is damaged or could not be read."));
    const QString payload = QString::fromUtf8(out.mid(1));
    if (out[0] == 'E') return unreadable(payload);
    if ((out[0] != 'T' && out[0] != 't') || payload.isEmpty())
        return unreadable(QStringLiteral("The PDF is damaged or could not be read."));
    PdfTextResult result;
    result.ok = true;
    result.text = payload;
    result.truncated = out[0] == 't';
    return result;
}

}  // namespace

struct DocumentWorkers::Job {
    QString owner;
    bool counted = false;  // holds a place in jobsByOwner_
    QByteArray pdf;
    std::function<void(PdfJobResult)> done;
    bool answered = false;
    QPointer<QProcess> process;
    QElapsedTimer asked;
};

DocumentWorkers::DocumentWorkers(Options options, QObject* parent)
    : QObject(parent),
      options_(std::move(options)),
      link_(OwnerLink<DocumentWorkers>::create(this)) {
    options_.maxRunning = std::max(1, options_.maxRunning);
    htmlPool_.setMaxThreadCount(options_.maxRunning);
    pdfPool_.setMaxThreadCount(options_.maxRunning);
}

DocumentWorkers::~DocumentWorkers() {
    link_->detach();
    // Worker processes are children: QProcess kills and reaps them on destruction.
    for (QProcess* process : findChildren<QProcess*>()) process->disconnect(this);
}

void DocumentWorkers::extractPdf(QByteArray pdf, const QString& owner,
                                 std::function<void(PdfJobResult)> done) {
    auto job = std::make_shared<Job>();
    job->owner = owner;
    job->pdf = std::move(pdf);
    job->done = std::move(done);
    if (jobsByOwner_.value(owner) >= kMaxPerOwner) {
        finish(job, {PdfJobResult::Outcome::OwnerBusy, {}});
        return;
    }
    if (qsizetype(waiting_.size()) >= options_.maxWaiting) {
        finish(job, {PdfJobResult::Outcome::Busy, {}});
        return;
    }
    job->counted = true;
    ++jobsByOwner_[owner];
    job->asked.start();
    QTimer::singleShot(options_.timeLimit, this,
                       [this, weak = std::weak_ptr<Job>(job)] { checkTime(weak); });
    waiting_.push_back(job);
    startWaiting();
}

void DocumentWorkers::checkTime(const std::weak_ptr<Job>& weak) {
    const std::shared_ptr<Job> job = weak.lock();
    if (!job || job->answered) return;
    const qint64 limitMs = options_.timeLimit.count();
    const auto waiting = std::find(waiting_.begin(), waiting_.end(), job);
    // What the job may still spend: a full limit while it waits for a worker; for a worker
    // process, what it has not used of the limit in CPU time, so that a PDF is judged by what it
    // costs, not by how busy the machine is. A thread's time cannot be told apart: its limit
    // runs from when it was asked for.
    qint64 owedMs = 0;
    if (waiting != waiting_.end()) {
        owedMs = limitMs;
    } else if (job->process) {
        if (const std::optional<qint64> used = cpuMilliseconds(job->process->processId()))
            owedMs = limitMs - *used;
    }
    const qint64 wallLeftMs = kWallClockLimits * limitMs - job->asked.elapsed();
    if (owedMs > 0 && wallLeftMs > 0) {
        QTimer::singleShot(std::clamp<qint64>(owedMs, 50, wallLeftMs), this,
                           [this, weak] { checkTime(weak); });
        return;
    }
    if (waiting != waiting_.end()) {
        waiting_.erase(waiting);
        workEnded(job);  // never started
    }
    if (job->process) job->process->kill();  // finished() follows and frees the slot
    finish(job, {PdfJobResult::Outcome::TimedOut, {}});
}

void DocumentWorkers::startWaiting() {
    // In order, skipping owners that have one running already.
    for (auto it = waiting_.begin(); it != waiting_.end() && running_ < options_.maxRunning;) {
        if (runningByOwner_.value((*it)->owner) > 0) {
            ++it;
            continue;
        }
        const std::shared_ptr<Job> job = *it;
        it = waiting_.erase(it);
        start(job);
    }
}

void DocumentWorkers::start(const std::shared_ptr<Job>& job) {
    ++running_;
    ++runningByOwner_[job->owner];
    if (options_.pdfWorkerProgram.isEmpty())
        startThread(job);
    else
        startProcess(job);
}

void DocumentWorkers::startProcess(const std::shared_ptr<Job>& job) {
    auto* process = new QProcess(this);
    job->process = process;
    process->setProgram(options_.pdfWorkerProgram);
    process->setArguments(options_.pdfWorkerArguments);
    process->setStandardErrorFile(QProcess::nullDevice());
    const rlim_t cpuSeconds = rlim_t(options_.timeLimit.count() / 1000 + 2);
    // Runs in the child between fork and exec: only async-signal-safe calls. Should the server
    // die without killing it, the CPU limit and the parent-death signal still end it. It runs
    // niced, so that on a machine with few cores the server's own threads come first.
    process->setChildProcessModifier([cpuSeconds] {
        const rlimit cpu{cpuSeconds, cpuSeconds + 1};
        ::setrlimit(RLIMIT_CPU, &cpu);
        ::setpriority(PRIO_PROCESS, 0, kWorkerNice);
#ifdef __linux__
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    });
    auto output = std::make_shared<QByteArray>();
    connect(process, &QProcess::readyReadStandardOutput, this, [process, output] {
        *output += process->readAllStandardOutput();
        if (output->size() > kMaxWorkerOutputBytes) process->kill();
    });
    auto ended = std::make_shared<bool>(false);
    auto end = [this, job, process, output, ended](bool started) {
        if (*ended) return;
        *ended = true;
        --running_;
        if (--runningByOwner_[job->owner] <= 0) runningByOwner_.remove(job->owner);
        workEnded(job);
        if (started) *output += process->readAllStandardOutput();
        const bool clean = started && process->exitStatus() == QProcess::NormalExit &&
                           process->exitCode() == 0 && output->size() <= kMaxWorkerOutputBytes;
        finish(job, {PdfJobResult::Outcome::Done,
                     clean ? fromWorkerOutput(*output)
                           : unreadable(QStringLiteral("The PDF is damaged or could not be "
                                                       "read."))});
        process->deleteLater();
        startWaiting();
    };
    connect(process, &QProcess::finished, this, [end] { end(true); });
    connect(process, &QProcess::errorOccurred, this, [end](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) end(false);
    });
    process->start(QIODevice::ReadWrite);
    if (!*ended) {
        process->write(job->pdf);
        process->closeWriteChannel();
    }
    job->pdf.clear();
}

void DocumentWorkers::startThread(const std::shared_ptr<Job>& job) {
    onThreads_.push_back(job);
    pdfPool_.start([link = link_, pdf = std::exchange(job->pdf, QByteArray()), raw = job.get()] {
        niceThisThread();
        PdfTextResult result = extractPdfText(pdf);
        link->post([result = std::move(result), raw](DocumentWorkers& self) {
            --self.running_;
            const auto it = std::find_if(self.onThreads_.begin(), self.onThreads_.end(),
                                         [raw](const auto& held) { return held.get() == raw; });
            if (it != self.onThreads_.end()) {
                const std::shared_ptr<Job> done = *it;
                self.onThreads_.erase(it);
                if (--self.runningByOwner_[done->owner] <= 0)
                    self.runningByOwner_.remove(done->owner);
                self.workEnded(done);
                self.finish(done, {PdfJobResult::Outcome::Done, result});
            }
            self.startWaiting();
        });
    });
}

void DocumentWorkers::workEnded(const std::shared_ptr<Job>& job) {
    if (!job->counted) return;
    job->counted = false;
    if (--jobsByOwner_[job->owner] <= 0) jobsByOwner_.remove(job->owner);
}

void DocumentWorkers::finish(const std::shared_ptr<Job>& job, PdfJobResult result) {
    if (job->answered) return;
    job->answered = true;
    // Released here, on this thread, whatever the reply holds.
    const auto done = std::exchange(job->done, {});
    if (done) done(std::move(result));
}

int runPdfTextWorker() {
    QByteArray input;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        input.append(buffer, qsizetype(n));
        if (input.size() > kMaxPdfBytes) break;
    }
    const PdfTextResult result = extractPdfText(input);
    const QByteArray out = result.ok ? (result.truncated ? "t" : "T") + result.text.toUtf8()
                                     : "E" + result.error.toUtf8();
    const bool written =
        std::fwrite(out.constData(), 1, size_t(out.size()), stdout) == size_t(out.size());
    return std::fflush(stdout) == 0 && written ? 0 : 1;
}

}  // namespace tarvex::server
