#pragma once

#include "app/server_link/app_config.h"
#include "app/server_link/audio_chunk_frame.h"
#include "app/support/one_shot_timer.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWebSocket;

namespace tarvex {

class AuthTokenStore;
class VoiceSettingsSnapshot;

// One phrase of the context sent with an answer request.
struct ContextLine {
    QString speaker;
    QString text;
};

// What "get_answer" carries. Strings are written as given (callers trim them);
// the request id is trimmed here. Empty optional members are left out.
struct AnswerRequest {
    std::vector<ContextLine> context;
    QString customPrompt;
    QString imagePngB64;
    QString jobText;
    QString jobUrl;
    QString language;
    QString model;
    QString requestId;
    QString resumeText;
};

// The main window's realtime link to the assistant server: one WebSocket
// carrying JSON text messages, opened with the bearer token, reconnecting with
// a randomised exponential back-off while a connection is wanted.
class TarvexWsClient : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxReconnectAttempts = 12;
    static constexpr double kMaxBaseDelaySeconds = 30.0;
    static constexpr double kBackoffFactor = 1.6;
    static constexpr double kMaxJitterSeconds = 0.8;
    // How long the opening handshake may take before it counts as failed.
    static constexpr std::chrono::milliseconds kHandshakeTimeout{10000};
    // Audio written before a handshake completed waits for one, up to 16.4 s of 16 kHz mono
    // PCM (decoded bytes); the oldest goes first.
    static constexpr qint64 kPendingAudioCapBytes = 524288;
    static constexpr qint64 kMaxPendingMessages = 64;
    // What one incoming message may hold.
    static constexpr qint64 kMaxIncomingMessageBytes = 16 * 1024 * 1024;

    // What "answered_by" says when the server's offline hint engine answered.
    static inline const QString kOfflineHintEngine = QStringLiteral("offline-hint-engine");

    // What the error callback's text starts with when the channel itself failed.
    static inline const QString kReceiveErrorPrefix = QStringLiteral("WebSocket receive error: ");

    // The HTTP status a refused opening handshake was answered with, read from the socket's
    // error text (the only place Qt reports it); none when the text names no status.
    static std::optional<int> refusedHandshakeStatus(const QString& socketError);
    // Whether a handshake status means the server refused the bearer token.
    static bool isSignInRefusal(int httpStatus) { return httpStatus == 401 || httpStatus == 403; }

    // Uniform in [0, 1).
    using RandomSource = std::function<double()>;

    // `endpoints` gives the server's address at every connect.
    TarvexWsClient(AuthTokenStore& tokens, AppConfig endpoints = AppConfig(),
                   RandomSource random = {}, std::unique_ptr<OneShotTimer> reconnectTimer = {},
                   QObject* parent = nullptr);
    ~TarvexWsClient() override;

    // Wants a connection and opens the channel unless one exists. Returns once
    // the channel exists (or a retry is scheduled); the handshake goes on.
    // Throws std::invalid_argument when the configured address does not parse.
    QCoro::Task<> connect();
    // Stops wanting a connection, cancels retries and closes the channel.
    QCoro::Task<> disconnect(QString reason = {});

    void sendJson(const nlohmann::ordered_json& message);
    void sendSTTConfig(const VoiceSettingsSnapshot& settings);
    void sendAudioChunkB64(const QString& base64, const QString& language, const QString& sttMode,
                           const QString& customPrompt, const QString& model,
                           const QString& sttModel);
    // The same frame from the raw PCM bytes, encoded straight into the frame's text.
    void sendAudioChunk(QByteArrayView pcm, const AudioChunkFields& fields);
    void flushTranscript(const QString& sttMode);
    void requestAnswer(const AnswerRequest& request);

    bool isConnected() const { return isConnected_; }
    const std::optional<QString>& lastError() const { return lastError_; }
    bool wantConnected() const { return wantConnected_; }
    int reconnectAttempts() const { return reconnectAttempts_; }
    // Decoded audio bytes waiting for a handshake.
    qint64 pendingAudioBytes() const { return pendingAudioBytes_; }
    void setHandshakeTimeout(std::chrono::milliseconds timeout) { handshakeTimeout_ = timeout; }

    // The incoming-message rules, applied to one frame's text.
    void handleMessage(const QString& frame);

    // Message builders, exposed for tests and measurements.
    // The "audio_chunk" frame for Base64 text (AudioChunkFrame writes it).
    static QString audioChunkFrame(const QString& base64, const QString& language,
                                   const QString& sttMode, const QString& customPrompt,
                                   const QString& model, const QString& sttModel);
    static nlohmann::ordered_json answerRequestMessage(const AnswerRequest& request);
    static nlohmann::ordered_json sttConfigMessage(const VoiceSettingsSnapshot& settings);
    // The delay before the retry that follows `attempts` failures (1..12), for
    // a jitter drawn as `unitRandom` in [0, 1).
    static std::chrono::milliseconds reconnectDelay(int attempts, double unitRandom);

    // Callbacks; an absent callback drops its messages.
    std::function<void(const QString& text)> onTranscript;
    // `answeredBy` names what wrote the answer when the server says (a model, or
    // kOfflineHintEngine); empty otherwise.
    std::function<void(const QString& question, const QString& response,
                       const std::optional<QString>& requestId, const QString& answeredBy)>
        onAnswer;
    // The whole text so far of an answer still being written ("answer_delta").
    std::function<void(const QString& textSoFar, const std::optional<QString>& requestId)>
        onAnswerDelta;
    std::function<void(const QString& error, const std::optional<QString>& requestId)> onError;

signals:
    void isConnectedChanged(bool connected);
    void lastErrorChanged();
    // An opening handshake finished: the link is really up.
    void linkEstablished();
    // The server refused the token at the handshake. Retrying cannot help, so the client has
    // stopped wanting a connection.
    void signInRefused(int httpStatus);

private:
    void sendText(const QString& frame, qint64 audioBytes = 0);
    void onHandshakeDone(QWebSocket* socket);
    void setConnected(bool connected);
    void setLastError(std::optional<QString> error);
    void onReceiveError(const QString& error);
    void onSignInRefused(int httpStatus);
    void onClosed();
    void dropChannel();
    void scheduleReconnect();
    void onTokenChanged();
    QCoro::Task<> reconnectWithNewToken();

    AuthTokenStore& tokens_;
    AppConfig endpoints_;
    RandomSource random_;
    std::unique_ptr<OneShotTimer> reconnectTimer_;
    QPointer<QWebSocket> channel_;
    // Frames written before a handshake finished go out, in order, once one has. They survive
    // failed attempts, so audio of an outage is not lost at each retry.
    struct PendingFrame {
        QString frame;
        qint64 audioBytes = 0;
    };
    std::deque<PendingFrame> pending_;
    qint64 pendingAudioBytes_ = 0;
    std::chrono::milliseconds handshakeTimeout_ = kHandshakeTimeout;
    bool wantConnected_ = true;
    int reconnectAttempts_ = 0;
    bool isConnected_ = false;
    std::optional<QString> lastError_;
};

}  // namespace tarvex
