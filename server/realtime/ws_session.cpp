#include "ws_session.h"

#include "common/json_limits.h"
#include "server/answers/answer_backend.h"
#include "server/realtime/realtime_log.h"
#include "server/realtime/relay_bounds.h"
#include "server/realtime/stt_config.h"
#include "server/speech/speech_recognizer.h"

#include <QRunnable>
#include <QThreadPool>
#include <QTimer>

#include <chrono>
#include <mutex>

namespace tarvex::server {

namespace {

using Json = nlohmann::json;

// A member as text: absent or null is "", numbers their decimal text.
QString text(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return {};
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    if (it->is_number_integer()) return QString::number(it->get<std::int64_t>());
    return QString::fromStdString(it->dump());
}

// A string member's bytes without copying them: valid while `object` lives. Empty when absent or
// not a string.
QByteArray rawBytes(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return {};
    const std::string& value = it->get_ref<const std::string&>();
    return QByteArray::fromRawData(value.data(), qsizetype(value.size()));
}

std::optional<QString> optionalText(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    return text(object, key);
}

QString modeName(const Json& message) {
    return text(message, "stt_mode").trimmed() == QLatin1String("dictation")
               ? QStringLiteral("dictation")
               : QStringLiteral("interview");
}

}  // namespace

// Where the answering thread leaves the newest text for the session: one queued call at a time
// carries it over, however fast the text grows.
struct WsSession::AnswerTextSlot {
    std::mutex mutex;
    QString text;
    bool posted = false;
};

WsSession::WsSession(std::unique_ptr<QWebSocket> socket, QString account, SessionServices services,
                     QObject* parent)
    : QObject(parent),
      socket_(std::move(socket)),
      account_(std::move(account)),
      services_(std::move(services)),
      link_(OwnerLink<WsSession>::create(this)) {
    if (!services_.nowMs) {
        services_.nowMs = [] {
            using namespace std::chrono;
            return qint64(
                duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
        };
    }
    if (!services_.workers) services_.workers = QThreadPool::globalInstance();
    if (!services_.answerWorkers) services_.answerWorkers = services_.workers;
    socket_->setMaxAllowedIncomingMessageSize(kMaxFrameBytes);
    socket_->setMaxAllowedIncomingFrameSize(kMaxFrameBytes);
    // A whole frame must fit (Qt reads a payload only once all of it is in), but no more is taken
    // from a client than that: one sending faster than its frames are handled waits in TCP.
    socket_->setReadBufferSize(kMaxFrameBytes + 64 * 1024);
    connect(socket_.get(), &QWebSocket::textMessageReceived, this, &WsSession::handleFrame);
    // Binary frames mean nothing here, but reading them costs all the same.
    connect(socket_.get(), &QWebSocket::binaryMessageReceived, this,
            [this](const QByteArray& frame) { withinBudget(frame.size()); });
    // Any sign of life counts as an answer to the pings, a part of a long message included.
    connect(socket_.get(), &QWebSocket::pong, this, &WsSession::heardFromClient);
    connect(socket_.get(), &QWebSocket::textFrameReceived, this, &WsSession::heardFromClient);
    connect(socket_.get(), &QWebSocket::binaryFrameReceived, this, &WsSession::heardFromClient);
    connect(socket_.get(), &QWebSocket::disconnected, this, &WsSession::endGone);
    connect(&pingTimer_, &QTimer::timeout, this, &WsSession::onPingDue);
    deltaTimer_.setSingleShot(true);
    connect(&deltaTimer_, &QTimer::timeout, this, &WsSession::sendDueDeltas);
    // A socket that is gone already will not say so again.
    if (socket_->state() == QAbstractSocket::UnconnectedState) {
        QMetaObject::invokeMethod(this, &WsSession::endGone, Qt::QueuedConnection);
        return;
    }
    pingTimer_.start(std::max(services_.keepAlive.pingInterval, std::chrono::milliseconds(1)));
}

WsSession::~WsSession() {
    link_->detach();
    // The socket goes after the members its signals would reach.
    socket_->disconnect(this);
}

WsSession::ModeState& WsSession::mode(const QString& name) {
    auto it = modes_.find(name);
    if (it == modes_.end()) {
        ModeState state;
        state.segmenter = std::make_unique<Segmenter>(SegmenterConfig{}, services_.nowMs);
        it = modes_.emplace(name, std::move(state)).first;
    }
    return it->second;
}

void WsSession::handleFrame(const QString& frame) {
    if (closing_) return;
    if (stillValid_ && !stillValid_()) {
        qCInfo(lcRealtime).noquote() << "[ws] closing a session whose sign-in no longer counts";
        closeWith(QStringLiteral("the sign-in is no longer valid; sign in again"));
        return;
    }
    if (!withinBudget(frame.size())) return;
    const std::string raw = frame.toStdString();
    // Parsers recurse per level: a deep frame is refused before any of them sees it.
    if (!tarvex::jsonNestingWithin(raw)) {
        sendError(QStringLiteral("frame rejected: JSON nested deeper than %1 levels")
                      .arg(tarvex::kMaxJsonDepth));
        return;
    }
    const Json message = Json::parse(raw, nullptr, /*allow_exceptions=*/false);
    // Anything that is not an object with a known type is ignored, as the client does.
    if (message.is_discarded() || !message.is_object()) return;
    const QString type = text(message, "type");
    if (type == QLatin1String("stt_config"))
        onSttConfig(message);
    else if (type == QLatin1String("audio_chunk"))
        onAudioChunk(message);
    else if (type == QLatin1String("flush_transcript"))
        onFlush(message);
    else if (type == QLatin1String("get_answer"))
        onGetAnswer(message);
}

void WsSession::onSttConfig(const Json& message) {
    const SttConfigReading reading = readSttConfig(message);
    mode(modeName(message)).segmenter->configure(reading.config);
    if (!reading.invalid.isEmpty())
        sendError(QStringLiteral("stt_config: ") + reading.invalid.join(QStringLiteral("; ")));
    // Clamping is routine (the tuning window goes beyond these ranges) and the session goes on
    // as well as it can: the client's overlay would show an "error" as a failure.
    if (!reading.adjustments.isEmpty()) {
        if (const auto suppressed = adjustmentLog_.admit())
            qCInfo(lcRealtime).noquote()
                << QStringLiteral("[ws] stt_config of %1 adjusted: %2")
                           .arg(account_, reading.adjustments.join(QStringLiteral("; "))) +
                       LogThrottle::suppressedNote(*suppressed);
    }
}

void WsSession::onAudioChunk(const Json& message) {
    const QByteArray base64 = rawBytes(message, "data");
    // Checked before decoding too, so a huge frame costs no decoding work.
    if (base64.size() > (kMaxAudioChunkBytes / 3 + 1) * 4) {
        sendError(
            QStringLiteral("audio_chunk rejected: larger than %1 bytes").arg(kMaxAudioChunkBytes));
        return;
    }
    const auto decoded =
        QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || base64.isEmpty()) {
        sendError(QStringLiteral("audio_chunk rejected: data is not valid base64"));
        return;
    }
    if (decoded.decoded.size() > kMaxAudioChunkBytes) {
        sendError(
            QStringLiteral("audio_chunk rejected: larger than %1 bytes").arg(kMaxAudioChunkBytes));
        return;
    }
    if (decoded.decoded.size() % 2 != 0) {
        sendError(QStringLiteral("audio_chunk rejected: odd byte count for 16-bit PCM"));
        return;
    }
    ModeState& state = mode(modeName(message));
    state.sttModel = text(message, "stt_model").trimmed();
    recognizeAll(state.segmenter->push(decoded.decoded), state.sttModel);
}

void WsSession::onFlush(const Json& message) {
    ModeState& state = mode(modeName(message));
    if (auto segment = state.segmenter->flush()) {
        std::vector<QByteArray> one;
        one.push_back(std::move(*segment));
        recognizeAll(std::move(one), state.sttModel);
    }
}

void WsSession::recognizeAll(std::vector<QByteArray> segments, const QString& model) {
    qint64 dropped = 0;
    for (QByteArray& segment : segments) {
        const qint64 size = segment.size();
        if (!recognize(std::move(segment), model)) dropped += size;
    }
    // One error per frame however many segments it cost.
    if (dropped > 0)
        sendError(QStringLiteral("audio dropped: recognition is %1 s behind; %2 s of audio were "
                                 "not transcribed")
                      .arg(double(queuedAudioBytes_) / 32000.0, 0, 'f', 1)
                      .arg(double(dropped) / 32000.0, 0, 'f', 1));
}

bool WsSession::recognize(QByteArray segment, QString model) {
    if (!services_.recognizer) return true;
    if (queuedAudioBytes_ + segment.size() > kMaxQueuedAudioBytes) return false;
    queuedAudioBytes_ += segment.size();
    recognitionQueue_.emplace_back(std::move(segment), std::move(model));
    startNextRecognition();
    return true;
}

void WsSession::startNextRecognition() {
    if (recognizing_ || recognitionQueue_.empty()) return;
    recognizing_ = true;
    auto [pcm, model] = std::move(recognitionQueue_.front());
    recognitionQueue_.pop_front();
    const qint64 size = pcm.size();
    services_.workers->start([link = link_, recognizer = services_.recognizer, pcm = std::move(pcm),
                              model = std::move(model), size] {
        QString transcript;
        QString failure;
        qsizetype heard = 0;
        try {
            transcript = recognizer->recognize(pcm, model).trimmed();
            heard = transcript.size();
            transcript = cutForRelay(transcript, kMaxRelayedTranscriptChars);
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        link->post([transcript, failure, size, heard](WsSession& self) {
            self.recognizing_ = false;
            self.queuedAudioBytes_ -= size;
            if (heard > kMaxRelayedTranscriptChars)
                self.warn(QStringLiteral("[ws] the recogniser heard %1 characters in %2 s of "
                                         "audio; the transcript was cut to %3")
                              .arg(heard)
                              .arg(double(size) / 32000.0, 0, 'f', 1)
                              .arg(kMaxRelayedTranscriptChars));
            if (!failure.isEmpty())
                self.warn(QStringLiteral("[ws] recognition failed: ") + failure);
            else if (!transcript.isEmpty())
                self.send(nlohmann::ordered_json{{"type", "transcript"},
                                                 {"text", transcript.toStdString()}});
            self.startNextRecognition();
        });
    });
}

void WsSession::onGetAnswer(const Json& message) {
    const std::optional<QString> requestId = optionalText(message, "request_id");
    const QString busy = QStringLiteral(
        "get_answer refused: earlier answers are still being written; ask again when one arrives");
    if (pendingAnswers_ >= kMaxPendingAnswers) {
        sendError(busy, requestId);
        return;
    }
    AnswerRequestData request;
    if (auto it = message.find("context"); it != message.end() && it->is_array()) {
        for (const Json& line : *it) {
            if (!line.is_object()) continue;
            request.context.lines.emplace_back(text(line, "speaker"), text(line, "text"));
        }
    }
    request.context.customPrompt = text(message, "custom_prompt");
    request.context.resumeText = text(message, "resume_text");
    request.context.jobText = text(message, "job_text");
    request.context.jobUrl = text(message, "job_url");
    request.context.language = text(message, "language");
    request.model = text(message, "model");
    const QByteArray image = rawBytes(message, "image_png_b64");
    if (!image.isEmpty()) {
        const auto decoded =
            QByteArray::fromBase64Encoding(image, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) {
            sendError(QStringLiteral("get_answer rejected: image_png_b64 is not valid base64"),
                      requestId);
            return;
        }
        request.imagePng = decoded.decoded;
    }
    if (!services_.answers) {
        sendError(QStringLiteral("no answer backend is configured"), requestId);
        return;
    }
    qint64 bytes = request.imagePng.size() +
                   2 * (request.context.customPrompt.size() + request.context.resumeText.size() +
                        request.context.jobText.size());
    for (const auto& [speaker, line] : request.context.lines)
        bytes += 2 * (speaker.size() + line.size());
    // One request alone always fits: frames are bounded anyway.
    if (pendingAnswers_ > 0 && pendingAnswerBytes_ + bytes > kMaxPendingAnswerBytes) {
        sendError(busy, requestId);
        return;
    }
    ++pendingAnswers_;
    pendingAnswerBytes_ += bytes;
    const quint64 serial = ++answerSerial_;
    auto slot = std::make_shared<AnswerTextSlot>();
    AnswerStream& stream = answerStreams_[serial];
    stream.requestId = requestId;
    stream.slot = slot;
    QThreadPool* pool = services_.answerWorkers ? services_.answerWorkers : services_.workers;
    pool->start([link = link_, answers = services_.answers, request = std::move(request), requestId,
                 bytes, serial, slot] {
        const AnswerProgress progress = [&link, &slot, serial](const QString& soFar) {
            bool post = false;
            {
                std::lock_guard lock(slot->mutex);
                slot->text = soFar;
                post = !std::exchange(slot->posted, true);
            }
            if (post) link->post([serial](WsSession& self) { self.onAnswerText(serial); });
        };
        HintAnswer answer;
        QString answeredBy;
        QString failure;
        try {
            NamedAnswer named = answers->streamAnswer(request, progress);
            answer = std::move(named.answer);
            answeredBy = cutForRelay(named.answeredBy.trimmed(), kMaxRelayedQuestionChars);
            if (answer.question.trimmed().isEmpty() || answer.response.trimmed().isEmpty())
                failure = QStringLiteral("the answer backend returned an empty answer");
            answer.question = cutForRelay(answer.question, kMaxRelayedQuestionChars);
            answer.response = cutForRelay(answer.response, kMaxRelayedAnswerChars);
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
            if (failure.isEmpty()) failure = QStringLiteral("the answer backend failed");
        }
        link->post([answer, answeredBy, failure, requestId, bytes, serial](WsSession& self) {
            --self.pendingAnswers_;
            self.pendingAnswerBytes_ -= bytes;
            // Text not yet sent is part of what follows, or of an answer that failed.
            self.answerStreams_.erase(serial);
            if (!failure.isEmpty()) {
                self.sendError(failure, requestId);
                return;
            }
            nlohmann::ordered_json reply{{"type", "answer"},
                                         {"question", answer.question.toStdString()},
                                         {"response", answer.response.toStdString()}};
            if (requestId) reply["request_id"] = requestId->toStdString();
            if (!answeredBy.isEmpty()) reply["answered_by"] = answeredBy.toStdString();
            self.send(reply);
        });
    });
}

void WsSession::onAnswerText(quint64 answer) {
    const auto it = answerStreams_.find(answer);
    if (it == answerStreams_.end()) return;  // answered already
    AnswerStream& stream = it->second;
    {
        std::lock_guard lock(stream.slot->mutex);
        stream.pending = std::move(stream.slot->text);
        stream.slot->text = QString();
        stream.slot->posted = false;
    }
    stream.hasPending = true;
    sendDueDeltas();
}

// Each answer's newest text goes out once its interval since the last has passed and the
// connection has taken what it was given before; until then only the newest text is kept.
void WsSession::sendDueDeltas() {
    const qint64 now = services_.nowMs();
    const qint64 interval = std::max<qint64>(0, services_.answerDeltaInterval.count());
    qint64 wait = -1;
    const auto waitAtMost = [&wait](qint64 ms) { wait = wait < 0 ? ms : std::min(wait, ms); };
    for (auto& [serial, stream] : answerStreams_) {
        if (!stream.hasPending) continue;
        const qint64 due = stream.sentAny ? stream.lastSentMs + interval : now;
        if (now < due) {
            waitAtMost(due - now);
            continue;
        }
        if (unsentBytes() > kMaxUnsentBytesForDeltas) {
            waitAtMost(std::max<qint64>(interval, 20));
            continue;
        }
        nlohmann::ordered_json delta{{"type", "answer_delta"}};
        if (stream.requestId) delta["request_id"] = stream.requestId->toStdString();
        delta["text"] = cutForRelay(stream.pending, kMaxRelayedAnswerChars).toStdString();
        stream.pending = QString();
        stream.hasPending = false;
        stream.sentAny = true;
        stream.lastSentMs = now;
        send(delta);
    }
    if (wait >= 0 && (!deltaTimer_.isActive() || deltaTimer_.remainingTime() > wait))
        deltaTimer_.start(int(std::min<qint64>(wait, 60000)));
}

qint64 WsSession::unsentBytes() const {
    return socket_->bytesToWrite();
}

bool WsSession::withinBudget(qint64 bytes) {
    if (closing_) return false;
    if (!services_.frameBudget || services_.frameBudget->charge(account_, bytes)) return true;
    warn(QStringLiteral("[ws] closing a session of %1: it sends more than %2 bytes a second")
             .arg(account_)
             .arg(services_.frameBudget->limits().bytesPerSecond));
    closeWith(
        QStringLiteral("too much data: frames arrive faster than the server takes them; "
                       "reconnect in a moment"));
    return false;
}

void WsSession::closeWith(const QString& reason) {
    if (closing_) return;
    closing_ = true;
    stillValid_ = {};
    socket_->close(QWebSocketProtocol::CloseCodePolicyViolated, reason);
    // Whatever else the client sends is not read: without its answer to the close, the
    // connection goes after a moment.
    QTimer::singleShot(kCloseGraceMs, this, [this] {
        socket_->abort();
        endGone();
    });
    end();
}

void WsSession::onPingDue() {
    if (closing_) return;
    if (unansweredPings_ >= std::max(1, services_.keepAlive.missedPings)) {
        qCInfo(lcRealtime).noquote()
            << QStringLiteral("[ws] closing a session of %1: it answered none of the last %2 pings")
                   .arg(account_)
                   .arg(unansweredPings_);
        closeWith(QStringLiteral("no answer to pings"));
        return;
    }
    ++unansweredPings_;
    socket_->ping();
}

void WsSession::end() {
    if (ended_) return;
    ended_ = true;
    pingTimer_.stop();
    emit finished();
}

void WsSession::endGone() {
    end();
    if (gone_) return;
    gone_ = true;
    emit gone();
}

void WsSession::send(const nlohmann::ordered_json& message) {
    if (socket_->state() != QAbstractSocket::ConnectedState) return;
    socket_->sendTextMessage(
        QString::fromStdString(message.dump(-1, ' ', false, Json::error_handler_t::replace)));
}

void WsSession::warn(const QString& line) {
    if (const auto suppressed = warnings_.admit())
        qCWarning(lcRealtime).noquote() << line + LogThrottle::suppressedNote(*suppressed);
}

void WsSession::sendError(const QString& error, const std::optional<QString>& requestId) {
    nlohmann::ordered_json reply{{"type", "error"}, {"error", error.toStdString()}};
    if (requestId) reply["request_id"] = requestId->toStdString();
    send(reply);
}

}  // namespace tarvex::server
