#pragma once

#include "common/owner_link.h"
#include "server/documents/pdf_text.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QThreadPool>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace tarvex::server {

// How a document extraction ended.
struct PdfJobResult {
    enum class Outcome {
        Done,       // `text` says what came of it
        TimedOut,   // the time limit passed first; the work was abandoned
        Busy,       // too many were waiting already
        OwnerBusy,  // the same owner has kMaxPerOwner waiting or running already
    };
    Outcome outcome = Outcome::Done;
    PdfTextResult text;
};

// Runs document extraction away from the network thread and from the threads that serve
// realtime sessions, a few at a time, each within a time limit. A PDF is read by a worker process
// (`program` with `arguments`, the PDF on its standard input, see runPdfTextWorker), killed once
// it has used its time limit in CPU time, so that a PDF built to keep poppler busy for minutes
// costs the server nothing after that, while an ordinary one is not refused because the machine
// was busy; however it spent them, a job is given up after a few time limits, waiting
// included. Without a program the PDF is read on a thread of the pool, whose result is dropped
// once the time limit has passed since it was asked for (the thread then stays busy until
// poppler finishes). Job pages' HTML is parsed on htmlPool(), under its own budget.
//
// Each job has an owner (the account asking): an owner has at most one running and
// kMaxPerOwner in all, so one account sending PDF bombs cannot keep the others' résumés waiting.
class DocumentWorkers : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxPerOwner = 2;

    struct Options {
        QString pdfWorkerProgram;
        QStringList pdfWorkerArguments;
        int maxRunning = 2;
        int maxWaiting = 8;
        std::chrono::milliseconds timeLimit{5000};
    };

    explicit DocumentWorkers(Options options, QObject* parent = nullptr);
    ~DocumentWorkers() override;

    // Calls `done` exactly once, on this object's thread, at the latest when a few time limits
    // have passed.
    void extractPdf(QByteArray pdf, const QString& owner, std::function<void(PdfJobResult)> done);

    // For job pages' HTML; its threads lower their priority (niceThisThread).
    QThreadPool* htmlPool() { return &htmlPool_; }
    const Options& options() const { return options_; }
    // PDF extractions running now.
    int running() const { return running_; }

private:
    struct Job;
    void startWaiting();
    void start(const std::shared_ptr<Job>& job);
    void startProcess(const std::shared_ptr<Job>& job);
    void startThread(const std::shared_ptr<Job>& job);
    void finish(const std::shared_ptr<Job>& job, PdfJobResult result);
    // Gives the job up once its time has run out, or looks again when it may have.
    void checkTime(const std::weak_ptr<Job>& weak);
    void workEnded(const std::shared_ptr<Job>& job);

    Options options_;
    QThreadPool htmlPool_;
    QThreadPool pdfPool_;  // used without a worker program
    std::deque<std::shared_ptr<Job>> waiting_;
    // Jobs on pool threads: the threads hold no reference, so that none is released there.
    std::vector<std::shared_ptr<Job>> onThreads_;
    int running_ = 0;
    QHash<QString, int> runningByOwner_;
    QHash<QString, int> jobsByOwner_;  // waiting or running
    std::shared_ptr<OwnerLink<DocumentWorkers>> link_;
};

// The worker process's side: reads a PDF from standard input, writes the outcome to standard
// output ('T' and the text, 't' and the text when it was cut short, or 'E' and a message; all
// UTF-8) and returns the exit code.
int runPdfTextWorker();

// Lowers the calling thread's priority for good (a nice value per thread, on Linux): for threads
// that do only document work, so that the threads serving connections come first.
void niceThisThread();

// The argument that makes tarvex-server a PDF worker.
inline constexpr char kPdfWorkerArgument[] = "--pdf-text-worker";

}  // namespace tarvex::server
