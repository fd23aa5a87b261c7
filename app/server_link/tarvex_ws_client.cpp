#include "tarvex_ws_client.h"

#include "app/preferences/voice_settings_snapshot.h"
#include "app/server_link/app_config.h"
#include "app/server_link/audio_chunk_frame.h"
#include "app/server_link/auth_token_store.h"
#include "app/support/log_categories.h"
#include "common/json_limits.h"

#include <QDebug>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>

namespace tarvex {

namespace {

using Json = nlohmann::ordered_json;

// Marks a channel whose opening handshake has finished.
constexpr const char* kHandshakeDone = "tarvexHandshakeDone";

std::string utf8(const QString& s) {
    return s.toStdString();
}

// A member read as text: absent or null is "", a number its decimal text.
QString memberText(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return {};
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    if (it->is_number_unsigned()) return QString::number(it->get<std::uint64_t>());
    if (it->is_number_integer()) return QString::number(it->get<std::int64_t>());
    if (it->is_number_float()) {
        const double d = it->get<double>();
        QString text = QString::number(d, 'g', QLocale::FloatingPointShortest);
        // A whole double still reads as a double ("3.0"), as script runtimes print it.
        if (std::isfinite(d) && !text.contains(QLatin1Char('.')) &&
            !text.contains(QLatin1Char('e')))
            text += QStringLiteral(".0");
        return text;
    }
    if (it->is_boolean()) return it->get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    return QString::fromStdString(it->dump());
}

std::optional<QString> optionalMemberText(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    return memberText(object, key);
}

void putIfNotEmpty(Json& object, const char* key, const QString& value) {
    if (!value.isEmpty()) object[key] = utf8(value);
}

TarvexWsClient::RandomSource defaultRandomSource() {
    auto engine = std::make_shared<std::mt19937_64>(std::random_device{}());
    return [engine] { return std::uniform_real_distribution<double>(0.0, 1.0)(*engine); };
}

// Runs connect() from a timer or a signal, where nobody awaits it.
QCoro::Task<> connectDetached(QPointer<TarvexWsClient> client) {
    if (!client) co_return;
    try {
        co_await client->connect();
    } catch (const std::exception& e) {
        qCWarning(lcLink).noquote() << "[ws] connect failed: " + QString::fromUtf8(e.what());
    }
}

}  // namespace

TarvexWsClient::TarvexWsClient(AuthTokenStore& tokens, AppConfig endpoints, RandomSource random,
                               std::unique_ptr<OneShotTimer> reconnectTimer, QObject* parent)
    : QObject(parent),
      tokens_(tokens),
      endpoints_(std::move(endpoints)),
      random_(random ? std::move(random) : defaultRandomSource()),
      reconnectTimer_(reconnectTimer ? std::move(reconnectTimer)
                                     : std::make_unique<QtOneShotTimer>()) {
    QObject::connect(&tokens_, &AuthTokenStore::changes, this, &TarvexWsClient::onTokenChanged);
}

TarvexWsClient::~TarvexWsClient() {
    reconnectTimer_->cancel();
    if (channel_) {
        QObject::disconnect(channel_, nullptr, this, nullptr);
        channel_->abort();
    }
}

QCoro::Task<> TarvexWsClient::connect() {
    wantConnected_ = true;
    QPointer<TarvexWsClient> self(this);
    co_await tokens_.clearIfNotJwt();
    if (!self || channel_) co_return;
    reconnectTimer_->cancel();

    const QString address = endpoints_.webSocketUrl();
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid())
        throw std::invalid_argument("invalid WebSocket address: " + utf8(url.errorString()));

    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("ws") && scheme != QLatin1String("wss")) {
        setLastError(
            QStringLiteral("connect_error=unsupported scheme '%1' in %2").arg(scheme, address));
        setConnected(false);
        scheduleReconnect();
        co_return;
    }

    QNetworkRequest request(url);
    const QString token = tokens_.currentLikelySignedTokenOrEmpty();
    if (!token.isEmpty()) request.setRawHeader("Authorization", "Bearer " + token.toUtf8());

    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    socket->setMaxAllowedIncomingMessageSize(quint64(kMaxIncomingMessageBytes));
    socket->setMaxAllowedIncomingFrameSize(quint64(kMaxIncomingMessageBytes));
    channel_ = socket;
    QObject::connect(socket, &QWebSocket::connected, this,
                     [this, socket] { onHandshakeDone(socket); });
    QObject::connect(socket, &QWebSocket::textMessageReceived, this,
                     &TarvexWsClient::handleMessage);
    QObject::connect(socket, &QWebSocket::binaryMessageReceived, this,
                     [this](const QByteArray& data) { handleMessage(QString::fromUtf8(data)); });
    QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                     [this, socket](QAbstractSocket::SocketError error) {
                         if (socket != channel_) return;
                         // A peer that drops an open stream without a close frame has still
                         // ended it: that is a close, not a receive error.
                         const bool handshakeDone = socket->property(kHandshakeDone).toBool();
                         if (error == QAbstractSocket::RemoteHostClosedError && handshakeDone) {
                             onClosed();
                             return;
                         }
                         const QString text = socket->errorString();
                         const std::optional<int> status =
                             handshakeDone ? std::nullopt : refusedHandshakeStatus(text);
                         if (status && isSignInRefusal(*status))
                             onSignInRefused(*status);
                         else
                             onReceiveError(text);
                     });
    QObject::connect(socket, &QWebSocket::disconnected, this, [this, socket] {
        if (socket != channel_) return;
        // Qt may report a failed opening handshake as a plain disconnect; it is an error.
        if (!socket->property(kHandshakeDone).toBool()) {
            const QString why = socket->errorString();
            const std::optional<int> status = refusedHandshakeStatus(why);
            if (status && isSignInRefusal(*status))
                onSignInRefused(*status);
            else
                onReceiveError(
                    why.isEmpty() ? QStringLiteral("connection closed during the handshake") : why);
        } else {
            onClosed();
        }
    });
    // A handshake that stalls (a proxy or server that never answers) fails like any other.
    auto* handshakeTimer = new QTimer(socket);
    handshakeTimer->setSingleShot(true);
    QObject::connect(handshakeTimer, &QTimer::timeout, this, [this, socket] {
        if (socket != channel_ || socket->property(kHandshakeDone).toBool()) return;
        onReceiveError(QStringLiteral("the opening handshake timed out"));
    });
    handshakeTimer->start(handshakeTimeout_);
    socket->open(request);
    // Qt reports some failures (an unusable address, no TLS) from inside open(); the failure
    // path has then already run and scheduled a retry.
    if (channel_ != socket) co_return;

    setConnected(true);
    reconnectAttempts_ = 0;
    setLastError(std::nullopt);
}

void TarvexWsClient::onHandshakeDone(QWebSocket* socket) {
    if (socket != channel_) return;
    socket->setProperty(kHandshakeDone, true);
    std::deque<PendingFrame> queued;
    queued.swap(pending_);
    pendingAudioBytes_ = 0;
    for (const PendingFrame& item : queued) socket->sendTextMessage(item.frame);
    emit linkEstablished();
}

QCoro::Task<> TarvexWsClient::disconnect(QString reason) {
    wantConnected_ = false;
    reconnectTimer_->cancel();
    reconnectAttempts_ = 0;
    // Nothing written so far goes out after a disconnect that was asked for.
    pending_.clear();
    pendingAudioBytes_ = 0;
    QPointer<TarvexWsClient> self(this);

    QPointer<QWebSocket> socket = channel_;
    if (socket) {
        // Nothing more is read from this channel.
        QObject::disconnect(socket, nullptr, this, nullptr);
        channel_ = nullptr;
        if (socket->state() != QAbstractSocket::UnconnectedState) {
            socket->close();
            // Bounded: a peer that never answers the close must not hold us.
            if (socket && socket->state() != QAbstractSocket::UnconnectedState) {
                const std::chrono::milliseconds closeWait{2000};
                auto closed = qCoro(socket.data(), &QWebSocket::disconnected, closeWait);
                co_await closed;
            }
        }
        if (socket) socket->deleteLater();
    }
    if (!self) co_return;
    // A connect() that ran while we waited owns the state now.
    if (!channel_) setConnected(false);
    const QString trimmed = reason.trimmed();
    if (!trimmed.isEmpty()) setLastError(trimmed);
}

void TarvexWsClient::setConnected(bool connected) {
    if (isConnected_ == connected) return;
    isConnected_ = connected;
    emit isConnectedChanged(connected);
}

void TarvexWsClient::setLastError(std::optional<QString> error) {
    if (lastError_ == error) return;
    lastError_ = std::move(error);
    emit lastErrorChanged();
}

void TarvexWsClient::onReceiveError(const QString& error) {
    setLastError(QStringLiteral("receive_error=") + error);
    if (onError) onError(kReceiveErrorPrefix + error, std::nullopt);
    dropChannel();
    scheduleReconnect();
}

std::optional<int> TarvexWsClient::refusedHandshakeStatus(const QString& socketError) {
    static const QRegularExpression status(QStringLiteral("status code: (\\d{3})\\b"));
    const QRegularExpressionMatch match = status.match(socketError);
    if (!match.hasMatch()) return std::nullopt;
    return match.captured(1).toInt();
}

void TarvexWsClient::onSignInRefused(int httpStatus) {
    qCWarning(lcLink).noquote()
        << QStringLiteral("[ws] the server refused the token (HTTP %1)").arg(httpStatus);
    wantConnected_ = false;
    reconnectTimer_->cancel();
    reconnectAttempts_ = 0;
    // Nothing written for this sign-in goes out under another one.
    pending_.clear();
    pendingAudioBytes_ = 0;
    setLastError(QStringLiteral("auth_refused=%1").arg(httpStatus));
    dropChannel();
    emit signInRefused(httpStatus);
}

void TarvexWsClient::onClosed() {
    setLastError(QStringLiteral("closed"));
    dropChannel();
    scheduleReconnect();
}

void TarvexWsClient::dropChannel() {
    setConnected(false);
    QPointer<QWebSocket> socket = channel_;
    channel_ = nullptr;
    // Frames still pending were never sent; they wait for the next handshake.
    if (!socket) return;
    QObject::disconnect(socket, nullptr, this, nullptr);
    socket->close();
    // Not deleted here: we may be inside one of its own signals.
    socket->deleteLater();
}

std::chrono::milliseconds TarvexWsClient::reconnectDelay(int attempts, double unitRandom) {
    const int clamped = std::clamp(attempts, 1, kMaxReconnectAttempts);
    const double base = std::min(kMaxBaseDelaySeconds, std::pow(kBackoffFactor, clamped - 1));
    const double jitter = std::clamp(unitRandom, 0.0, 1.0) * kMaxJitterSeconds;
    return std::chrono::milliseconds(std::llround((base + jitter) * 1000.0));
}

void TarvexWsClient::scheduleReconnect() {
    if (!wantConnected_) return;
    reconnectAttempts_ = std::min(reconnectAttempts_ + 1, kMaxReconnectAttempts);
    const auto delay = reconnectDelay(reconnectAttempts_, random_());
    QPointer<TarvexWsClient> self(this);
    reconnectTimer_->start(delay, [self] { connectDetached(self); });
}

void TarvexWsClient::onTokenChanged() {
    if (!wantConnected_ || !isConnected_) return;
    setLastError(QStringLiteral("auth_token_changed"));
    reconnectWithNewToken();
}

QCoro::Task<> TarvexWsClient::reconnectWithNewToken() {
    QPointer<TarvexWsClient> self(this);
    const QString reason = QStringLiteral("auth_token_changed");
    co_await disconnect(reason);
    co_await connectDetached(self);
}

void TarvexWsClient::sendJson(const nlohmann::ordered_json& message) {
    if (!channel_) return;
    sendText(QString::fromStdString(message.dump(-1, ' ', false, Json::error_handler_t::replace)));
}

void TarvexWsClient::sendText(const QString& frame, qint64 audioBytes) {
    if (!channel_) return;
    if (channel_->property(kHandshakeDone).toBool() &&
        channel_->state() == QAbstractSocket::ConnectedState) {
        channel_->sendTextMessage(frame);
        return;
    }
    pending_.push_back(PendingFrame{frame, audioBytes});
    pendingAudioBytes_ += audioBytes;
    // Over a cap the oldest of that sort goes: audio by its size, other messages (settings
    // repeated at every attempt) by their number.
    qint64 messages = 0;
    for (const PendingFrame& item : pending_) messages += item.audioBytes > 0 ? 0 : 1;
    for (auto it = pending_.begin(); it != pending_.end();) {
        const bool audio = it->audioBytes > 0;
        if (audio && pendingAudioBytes_ > kPendingAudioCapBytes) {
            pendingAudioBytes_ -= it->audioBytes;
            it = pending_.erase(it);
        } else if (!audio && messages > kMaxPendingMessages) {
            --messages;
            it = pending_.erase(it);
        } else if (pendingAudioBytes_ <= kPendingAudioCapBytes && messages <= kMaxPendingMessages) {
            break;
        } else {
            ++it;
        }
    }
}

nlohmann::ordered_json TarvexWsClient::sttConfigMessage(const VoiceSettingsSnapshot& s) {
    Json m = Json::object();
    m["type"] = "stt_config";
    m["stt_mode"] = utf8(s.mode());
    m["stt_min_flush_bytes"] = s.minFlushBytes();
    m["stt_max_flush_bytes"] = s.maxFlushBytes();
    m["stt_overlap_bytes"] = s.overlapBytes();
    m["stt_silence_threshold"] = s.silenceThreshold();
    m["stt_silence_flush_chunks"] = s.silenceFlushChunks();
    m["stt_flush_interval_ms"] = s.flushIntervalMs();
    return m;
}

QString TarvexWsClient::audioChunkFrame(const QString& base64, const QString& language,
                                        const QString& sttMode, const QString& customPrompt,
                                        const QString& model, const QString& sttModel) {
    return AudioChunkFrame::fromBase64(base64, {language, sttMode, customPrompt, model, sttModel});
}

nlohmann::ordered_json TarvexWsClient::answerRequestMessage(const AnswerRequest& r) {
    Json m = Json::object();
    m["type"] = "get_answer";
    m["language"] = utf8(r.language);
    putIfNotEmpty(m, "request_id", r.requestId.trimmed());
    if (!r.context.empty()) {
        Json lines = Json::array();
        for (const ContextLine& line : r.context) {
            Json item = Json::object();
            item["speaker"] = utf8(line.speaker);
            item["text"] = utf8(line.text);
            lines.push_back(std::move(item));
        }
        m["context"] = std::move(lines);
    }
    putIfNotEmpty(m, "custom_prompt", r.customPrompt);
    putIfNotEmpty(m, "model", r.model);
    putIfNotEmpty(m, "image_png_b64", r.imagePngB64);
    putIfNotEmpty(m, "resume_text", r.resumeText);
    putIfNotEmpty(m, "job_url", r.jobUrl);
    putIfNotEmpty(m, "job_text", r.jobText);
    return m;
}

void TarvexWsClient::sendSTTConfig(const VoiceSettingsSnapshot& settings) {
    if (isConnected_) sendJson(sttConfigMessage(settings));
}

void TarvexWsClient::sendAudioChunkB64(const QString& base64, const QString& language,
                                       const QString& sttMode, const QString& customPrompt,
                                       const QString& model, const QString& sttModel) {
    if (!isConnected_) return;
    // Decoded size of the Base64 payload.
    const qint64 padding = base64.endsWith(QLatin1String("==")) ? 2
                           : base64.endsWith(QLatin1Char('='))  ? 1
                                                                : 0;
    const qint64 audioBytes = std::max<qint64>(1, base64.size() / 4 * 3 - padding);
    sendText(audioChunkFrame(base64, language, sttMode, customPrompt, model, sttModel), audioBytes);
}

void TarvexWsClient::sendAudioChunk(QByteArrayView pcm, const AudioChunkFields& fields) {
    if (!isConnected_) return;
    // An empty chunk still counts as audio, as its Base64 form does above.
    sendText(AudioChunkFrame::fromPcm(pcm, fields), std::max<qint64>(1, pcm.size()));
}

void TarvexWsClient::flushTranscript(const QString& sttMode) {
    if (!isConnected_) return;
    Json m = Json::object();
    m["type"] = "flush_transcript";
    m["stt_mode"] = utf8(sttMode);
    sendJson(m);
}

void TarvexWsClient::requestAnswer(const AnswerRequest& request) {
    if (isConnected_) sendJson(answerRequestMessage(request));
}

void TarvexWsClient::handleMessage(const QString& frame) {
    if (frame.isEmpty()) return;
    const std::string body = frame.toStdString();
    if (!jsonNestingWithin(body)) {
        qCWarning(lcLink) << "[ws] message dropped: nested deeper than" << kMaxJsonDepth
                          << "levels";
        return;
    }
    const Json message = Json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (message.is_discarded() || !message.is_object()) return;
    const QString type = memberText(message, "type");
    if (type == QLatin1String("transcript")) {
        const QString text = memberText(message, "text");
        if (!text.isEmpty() && onTranscript) onTranscript(text);
    } else if (type == QLatin1String("answer")) {
        const QString question = memberText(message, "question");
        const QString response = memberText(message, "response");
        if (!question.isEmpty() && !response.isEmpty() && onAnswer)
            onAnswer(question, response, optionalMemberText(message, "request_id"),
                     memberText(message, "answered_by").trimmed());
    } else if (type == QLatin1String("answer_delta")) {
        const QString text = memberText(message, "text");
        if (!text.isEmpty() && onAnswerDelta)
            onAnswerDelta(text, optionalMemberText(message, "request_id"));
    } else if (type == QLatin1String("error")) {
        const QString error = memberText(message, "error");
        if (!error.isEmpty() && onError) onError(error, optionalMemberText(message, "request_id"));
    }
}

}  // namespace tarvex
