// The server's reading of a realtime connection's frames: one line of the input is one text
// frame of one connection, handled by a session with the offline answer backend and a recogniser
// that checks what it is handed.
#include "server/answers/answer_backend.h"
#include "server/realtime/frame_budget.h"
#include "server/realtime/ws_session.h"
#include "server/speech/speech_recognizer.h"
#include "tests/fuzz/fuzz_support.h"

#include <QThreadPool>

#include <atomic>

using namespace tarvex;
using namespace tarvex::server;

namespace {

// Segments reach the recogniser as whole 16-bit samples, never empty.
class CheckingRecognizer final : public SpeechRecognizer {
public:
    QString recognize(const QByteArray& pcm, const QString&) override {
        TARVEX_FUZZ_CHECK(!pcm.isEmpty() && pcm.size() % 2 == 0);
        TARVEX_FUZZ_CHECK(pcm.size() <= Segmenter::kMaxSegmentBytes + kMaxAudioChunkBytes);
        calls.fetch_add(1);
        return QStringLiteral("heard %1 bytes").arg(pcm.size());
    }
    std::atomic<int> calls{0};
};

// The offline backend promises a question and a response for any context.
class CheckingAnswers final : public AnswerBackend {
public:
    HintAnswer answer(const AnswerRequestData& request) override {
        const HintAnswer answer = offline_.answer(request);
        TARVEX_FUZZ_CHECK(!answer.question.trimmed().isEmpty());
        TARVEX_FUZZ_CHECK(!answer.response.trimmed().isEmpty());
        return answer;
    }

private:
    HintAnswerBackend offline_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::application();
    static auto* recognizer =
        new std::shared_ptr<CheckingRecognizer>(std::make_shared<CheckingRecognizer>());
    static auto* answers =
        new std::shared_ptr<CheckingAnswers>(std::make_shared<CheckingAnswers>());
    static auto* workers = [] {
        auto* pool = new QThreadPool;
        // Threads that come and go would count as allocations of the input that made them.
        pool->setExpiryTimeout(-1);
        return pool;
    }();

    qint64 now = 1'000'000;
    SessionServices services;
    services.recognizer = *recognizer;
    services.answers = *answers;
    services.workers = workers;
    services.nowMs = [&now] { return now; };
    services.frameBudget = std::make_shared<FrameBudget>(FrameBudget::Limits{}, services.nowMs);
    {
        WsSession session(std::make_unique<QWebSocket>(), QStringLiteral("fuzz@example.org"),
                          services);
        for (const QByteArray& frame : fuzz::lines(data, size)) {
            session.handleFrame(QString::fromUtf8(frame));
            now += 250;
        }
        // Every recognition and answer comes back, and the session's accounting returns to zero.
        for (int round = 0; session.queuedAudioBytes() > 0 || session.pendingAnswers() > 0;
             ++round) {
            TARVEX_FUZZ_CHECK(round < 10000, QStringLiteral("the session never drained"));
            workers->waitForDone();
            QCoreApplication::sendPostedEvents();
        }
        TARVEX_FUZZ_CHECK(session.queuedAudioBytes() == 0);
        TARVEX_FUZZ_CHECK(session.pendingAnswers() == 0);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
