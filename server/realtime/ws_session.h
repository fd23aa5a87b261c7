#pragma once

#include "common/owner_link.h"
#include "server/realtime/segmenter.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWebSocket>

#include <nlohmann/json.hpp>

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
};

// Largest decoded audio chunk accepted (20 s of 16 kHz mono 16-bit PCM).
inline constexpr qsizetype kMaxAudioChunkBytes = 20 * 32000;
// Largest incoming frame: a chunk's base64 plus a screenshot with room to spare.
inline constexpr qint64 kMaxFrameBytes = 16 * 1024 * 1024;

// One realtime connection: a segmenter per mode feeding recognition, answers
// for "get_answer". Work runs on the worker pool; replies come back here, in
// order for transcripts, exactly once per answer request.
class WsSession : public QObject {
    Q_OBJECT
public:
    WsSession(std::unique_ptr<QWebSocket> socket, QString account, SessionServices services,
              QObject* parent = nullptr);
    ~WsSession() override;

    const QString& account() const { return account_; }

    // Handles one frame's text (public for tests).
    void handleFrame(const QString& frame);

signals:
    void finished();

private:
    struct ModeState {
        std::unique_ptr<Segmenter> segmenter;
        QString sttModel;
    };

    ModeState& mode(const QString& name);
    void onSttConfig(const nlohmann::json& message);
    void onAudioChunk(const nlohmann::json& message);
    void onFlush(const nlohmann::json& message);
    void onGetAnswer(const nlohmann::json& message);
    void recognize(QByteArray segment, QString model);
    void startNextRecognition();
    void send(const nlohmann::ordered_json& message);
    void sendError(const QString& error, const std::optional<QString>& requestId = std::nullopt);

    std::unique_ptr<QWebSocket> socket_;
    QString account_;
    SessionServices services_;
    std::map<QString, ModeState> modes_;
    // One recognition at a time per connection keeps transcripts in order.
    std::deque<std::pair<QByteArray, QString>> recognitionQueue_;
    bool recognizing_ = false;
    // Recognition and answers run on worker threads and report back through this.
    std::shared_ptr<OwnerLink<WsSession>> link_;
};

}  // namespace tarvex::server
