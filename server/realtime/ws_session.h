#pragma once

#include "common/owner_link.h"
#include "server/realtime/frame_budget.h"
#include "server/realtime/segmenter.h"
#include "server/realtime/session_keep_alive.h"
#include "server/support/log_throttle.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWebSocket>

#include <nlohmann/json.hpp>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>

class QThreadPool;

namespace tarvex::server {

class AnswerBackend;
class SpeechRecognizer;

// What every session shares.
struct SessionServices {
    std::shared_ptr<SpeechRecognizer> recognizer;  // none: audio is accepted but not transcribed
    std::shared_ptr<AnswerBackend> answers;
    QThreadPool* workers = nullptr;        // recognition
    QThreadPool* answerWorkers = nullptr;  // answers, so a long recognition queue never delays them
    std::function<qint64()> nowMs;
    // The bytes each account may send; none: no limit.
    std::shared_ptr<FrameBudget> frameBudget;
    SessionKeepAlive keepAlive;
    // The least time between two "answer_delta" frames of one answer.
    std::chrono::milliseconds answerDeltaInterval{100};
};

// Largest decoded audio chunk accepted (20 s of 16 kHz mono 16-bit PCM).
inline constexpr qsizetype kMaxAudioChunkBytes = 20 * 32000;
// Largest incoming frame: a chunk's base64 plus a screenshot with room to spare.
inline constexpr qint64 kMaxFrameBytes = 16 * 1024 * 1024;
// Audio one connection may have waiting for recognition (two minutes); segments beyond it are
// dropped with an "error", so a client that sends faster than it is heard cannot pile it up.
inline constexpr qint64 kMaxQueuedAudioBytes = 120 * 32000;
// Answers one connection may have waiting or being written, and the bytes they may hold
// (screenshots, résumés, postings); "get_answer" beyond either is answered with an "error".
inline constexpr int kMaxPendingAnswers = 3;
inline constexpr qint64 kMaxPendingAnswerBytes = 16 * 1024 * 1024;
// "answer_delta" frames wait while more than this is waiting to go out to the client: a client
// that reads slowly or not at all gets the newest text when it catches up, and the text in
// between is never queued.
inline constexpr qint64 kMaxUnsentBytesForDeltas = 256 * 1024;

// One realtime connection: a segmenter per mode feeding recognition, answers
// for "get_answer". Work runs on the worker pool; replies come back here, in
// order for transcripts, exactly once per answer request. What a connection may have waiting
// is bounded (kMaxQueuedAudioBytes, kMaxPendingAnswers, kMaxPendingAnswerBytes), frames nested
// deeper than kMaxJsonDepth are refused unparsed, and warnings are limited to one a second. Every
// frame is charged to the account's FrameBudget; one that does not fit closes the connection.
// A connection that stops answering pings is closed (SessionKeepAlive).
class WsSession : public QObject {
    Q_OBJECT
public:
    WsSession(std::unique_ptr<QWebSocket> socket, QString account, SessionServices services,
              QObject* parent = nullptr);
    ~WsSession() override;

    const QString& account() const { return account_; }

    // Asked before every frame; once it says no (the account was deleted or its tokens revoked),
    // the connection is closed and the frame dropped.
    void setTokenCheck(std::function<bool()> stillValid) { stillValid_ = std::move(stillValid); }

    // Handles one frame's text (public for tests).
    void handleFrame(const QString& frame);

    // How long a client may take to answer the server's close before it is cut off.
    static constexpr int kCloseGraceMs = 2000;

    // Audio bytes queued for recognition or being recognised.
    qint64 queuedAudioBytes() const { return queuedAudioBytes_; }
    int pendingAnswers() const { return pendingAnswers_; }
    // Bytes of frames written but not yet taken by the connection.
    qint64 unsentBytes() const;

signals:
    // Once, as soon as the session is over: the server closes it or the client has gone. It no
    // longer counts as one of its account's connections, though its socket may linger a moment.
    void finished();
    // Once, after finished(): the connection is gone, and the session may be deleted.
    void gone();

private:
    struct ModeState {
        std::unique_ptr<Segmenter> segmenter;
        QString sttModel;
    };
    struct AnswerTextSlot;
    // An answer being written: its newest text not yet sent, coalesced into one.
    struct AnswerStream {
        std::optional<QString> requestId;
        std::shared_ptr<AnswerTextSlot> slot;
        QString pending;
        bool hasPending = false;
        bool sentAny = false;
        qint64 lastSentMs = 0;
    };

    ModeState& mode(const QString& name);
    void onSttConfig(const nlohmann::json& message);
    void onAudioChunk(const nlohmann::json& message);
    void onFlush(const nlohmann::json& message);
    void onGetAnswer(const nlohmann::json& message);
    void onAnswerText(quint64 answer);
    void sendDueDeltas();
    // False when the segment was dropped because too much audio is waiting.
    bool recognize(QByteArray segment, QString model);
    void recognizeAll(std::vector<QByteArray> segments, const QString& model);
    void startNextRecognition();
    void send(const nlohmann::ordered_json& message);
    void sendError(const QString& error, const std::optional<QString>& requestId = std::nullopt);
    void warn(const QString& line);
    // Charges a frame to the account; false (and the connection closing) when it did not fit.
    bool withinBudget(qint64 bytes);
    // Closes the connection and reads nothing more from it.
    void closeWith(const QString& reason);
    void onPingDue();
    void heardFromClient() { unansweredPings_ = 0; }
    void end();
    void endGone();

    std::unique_ptr<QWebSocket> socket_;
    QString account_;
    SessionServices services_;
    std::map<QString, ModeState> modes_;
    // One recognition at a time per connection keeps transcripts in order.
    std::deque<std::pair<QByteArray, QString>> recognitionQueue_;
    bool recognizing_ = false;
    qint64 queuedAudioBytes_ = 0;
    int pendingAnswers_ = 0;
    qint64 pendingAnswerBytes_ = 0;
    std::map<quint64, AnswerStream> answerStreams_;
    quint64 answerSerial_ = 0;
    QTimer deltaTimer_;
    std::function<bool()> stillValid_;
    bool closing_ = false;
    bool ended_ = false;
    bool gone_ = false;
    QTimer pingTimer_;
    int unansweredPings_ = 0;
    LogThrottle warnings_;
    LogThrottle adjustmentLog_;
    // Recognition and answers run on worker threads and report back through this.
    std::shared_ptr<OwnerLink<WsSession>> link_;
};

}  // namespace tarvex::server
