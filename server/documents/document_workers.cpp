#include "server/documents/document_workers.h"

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
#include <csignal>
#include <sys/prctl.h>
#endif

namespace tarvex::server {

namespace {

// What a worker may write: the text cap in UTF-8, with room.
constexpr qint64 kMaxWorkerOutputBytes = 8 * 1024 * 1024;

PdfTextResult unreadable(const QString& error) {
    PdfTextResult result;
    result.error = error;
    return result;
}

PdfTextResult fromWorkerOutput(const QByteArray& out) {
    if (out.isEmpty()) return unreadable(QStringLiteral("The PDF is damaged or could not be read."));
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
    QByteArray pdf;
    std::function<void(PdfJobResult)> done;
    bool answered = false;
    QPointer<QProcess> process;
};

DocumentWorkers::DocumentWorkers(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)), link_(OwnerLink<DocumentWorkers>::create(this)) {
    options_.maxRunning = std::max(1, options_.maxRunning);
    htmlPool_.setMaxThreadCount(options_.maxRunning);
    pdfPool_.setMaxThreadCount(options_.maxRunning);
}

DocumentWorkers::~DocumentWorkers() {
    link_->detach();
    // Worker processes are children: QProcess kills and reaps them on destruction.
    for (QProcess* process : findChildren<QProcess*>()) process->disconnect(this);
}

void DocumentWorkers::extractPdf(QByteArray pdf, std::function<void(PdfJobResult)> done) {
    auto job = std::make_shared<Job>();
    job->pdf = std::move(pdf);
    job->done = std::move(done);
    if (running_ >= options_.maxRunning && qsizetype(waiting_.size()) >= options_.maxWaiting) {
        finish(job, {PdfJobResult::Outcome::Busy, {}});
        return;
    }
    QTimer::singleShot(options_.timeLimit, this, [this, weak = std::weak_ptr<Job>(job)] {
        const std::shared_ptr<Job> late = weak.lock();
        if (!late || late->answered) return;
        waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), late), waiting_.end());
        if (late->process) late->process->kill();  // finished() follows and frees the slot
        finish(late, {PdfJobResult::Outcome::TimedOut, {}});
    });
    waiting_.push_back(job);
    startWaiting();
}

void DocumentWorkers::startWaiting() {
    while (running_ < options_.maxRunning && !waiting_.empty()) {
        std::shared_ptr<Job> job = std::move(waiting_.front());
        waiting_.pop_front();
        start(job);
    }
}

void DocumentWorkers::start(const std::shared_ptr<Job>& job) {
    ++running_;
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
    // die without killing it, the CPU limit and the parent-death signal still end it.
    process->setChildProcessModifier([cpuSeconds] {
        const rlimit cpu{cpuSeconds, cpuSeconds + 1};
        ::setrlimit(RLIMIT_CPU, &cpu);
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
        PdfTextResult result = extractPdfText(pdf);
        link->post([result = std::move(result), raw](DocumentWorkers& self) {
            --self.running_;
            const auto it = std::find_if(self.onThreads_.begin(), self.onThreads_.end(),
                                         [raw](const auto& held) { return held.get() == raw; });
            if (it != self.onThreads_.end()) {
                const std::shared_ptr<Job> done = *it;
                self.onThreads_.erase(it);
                self.finish(done, {PdfJobResult::Outcome::Done, result});
            }
            self.startWaiting();
        });
    });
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
    const bool written = std::fwrite(out.constData(), 1, size_t(out.size()), stdout) ==
                         size_t(out.size());
    return std::fflush(stdout) == 0 && written ? 0 : 1;
}

}  // namespace tarvex::server
