#pragma once

#include "tests/bench/realtime_rig/stream_plan.h"

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <vector>

class QWebSocket;

namespace tarvex::bench {

// What the streams saw over a span of time.
struct LoadWindow {
    int sessions = 0;
    std::vector<qint64> transcriptDelaysMs;  // sorted
    // Transcripts owed for longer than the bound at the window's end (late or never coming).
    int overdue = 0;
    qint64 oldestOwedMs = 0;
    int unexpectedTranscripts = 0;
    int errors = 0;
    int closed = 0;
    QString firstError;
    // How far behind its schedule this process sent a chunk, at worst.
    qint64 sendLagMs = 0;
    // Least-squares slope of transcript delay over arrival time: how fast the backlog grows
    // (seconds per second).
    double delaySlope = 0;
    std::vector<qint64> answerDelaysMs;  // sorted
    qint64 worstDelayMs() const {
        return std::max(transcriptDelaysMs.empty() ? 0 : transcriptDelaysMs.back(), oldestOwedMs);
    }
    qint64 delayPercentileMs(double p) const;
};

// Many realtime sessions from one thread: one event loop, one timer that sends every stream's
// chunks when they are due (each stream at real-time pace, the streams spread over a chunk
// period), and the WebSocket each session is. A transcript's delay runs from the moment the chunk
// that completed its segment was written to the moment the transcript is read.
class RealtimeLoad : public QObject {
    Q_OBJECT
public:
    RealtimeLoad(StreamPlan plan, quint16 port);
    ~RealtimeLoad() override;

    // Prints every transcript with its delay as it arrives.
    void setTrace(bool on) { trace_ = on; }
    // Every stream asks for an answer this often (0: never), at its own phase.
    void setAnswerInterval(std::chrono::milliseconds interval) { answerEvery_ = interval; }

    // Opens one session per authorisation header and starts them streaming, spread over a chunk
    // period; returns how many connected within `timeout`.
    int addSessions(const std::vector<QByteArray>& authorizations,
                    std::chrono::milliseconds timeout);
    int sessions() const { return int(streams_.size()); }

    // Milliseconds on this object's clock.
    qint64 now() const { return clock_.elapsed(); }
    // What happened from `fromMs` on; transcripts owed for more than `boundMs` count as overdue.
    LoadWindow window(qint64 fromMs, qint64 boundMs) const;

    // Runs the event loop for `duration`.
    static void runFor(std::chrono::milliseconds duration);

private:
    struct Stream;
    struct Event {
        qint64 atMs;
        qint64 value;
    };

    void tick();
    void onFrame(Stream& stream, const QString& frame);
    void sendDue(Stream& stream, qint64 nowMs);

    StreamPlan plan_;
    quint16 port_;
    QElapsedTimer clock_;
    QTimer pace_;
    std::chrono::milliseconds answerEvery_{0};
    bool trace_ = false;
    std::vector<std::unique_ptr<Stream>> streams_;
    std::vector<Event> delays_;
    std::vector<Event> answerDelays_;
    std::vector<Event> sendLags_;
    std::vector<Event> unexpected_;
    std::vector<std::pair<qint64, QString>> errors_;
    std::vector<qint64> closes_;
};

}  // namespace tarvex::bench
