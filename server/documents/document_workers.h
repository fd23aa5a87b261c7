#pragma once

#include "common/owner_link.h"
#include "server/documents/pdf_text.h"

#include <QByteArray>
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
        Done,      // `text` says what came of it
        TimedOut,  // the time limit passed first; the work was abandoned
        Busy,      // too many were waiting already
    };
    Outcome outcome = Outcome::Done;
    PdfTextResult text;
};

// Runs document extraction away from the network thread and from the threads that serve
// realtime sessions, a few at a time, each within a time limit counted from when it was asked
// for (waiting included). A PDF is read by a worker process (`program` with `arguments`, the PDF
// on its standard input, see runPdfTextWorker), killed when it runs out of time, so that a PDF
// built to keep poppler busy for minutes costs the server nothing after its time limit. Without
// a program the PDF is read on a thread of the pool, whose result is dropped after a time-out
// (the thread then stays busy until poppler finishes). Job pages' HTML is parsed on htmlPool(),
// under its own budget.
class DocumentWorkers : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString pdfWorkerProgram;
        QStringList pdfWorkerArguments;
        int maxRunning = 2;
        int maxWaiting = 8;
        std::chrono::milliseconds timeLimit{5000};
    };

    explicit DocumentWorkers(Options options, QObject* parent = nullptr);
    ~DocumentWorkers() override;

    // Calls `done` exactly once, on this object's thread, at the latest when the time limit
    // has passed.
    void extractPdf(QByteArray pdf, std::function<void(PdfJobResult)> done);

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

    Options options_;
    QThreadPool htmlPool_;
    QThreadPool pdfPool_;  // used without a worker program
    std::deque<std::shared_ptr<Job>> waiting_;
    // Jobs on pool threads: the threads hold no reference, so that none is released there.
    std::vector<std::shared_ptr<Job>> onThreads_;
    int running_ = 0;
    std::shared_ptr<OwnerLink<DocumentWorkers>> link_;
};

// The worker process's side: reads a PDF from standard input, writes the outcome to standard
// output ('T' and the text, 't' and the text when it was cut short, or 'E' and a message; all
// UTF-8) and returns the exit code.
int runPdfTextWorker();

// The argument that makes tarvex-server a PDF worker.
inline constexpr char kPdfWorkerArgument[] = "--pdf-text-worker";

}  // namespace tarvex::server
