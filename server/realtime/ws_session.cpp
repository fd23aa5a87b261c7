#include "ws_session.h"

#include "server/answers/answer_backend.h"
#include "server/realtime/realtime_log.h"
#include "server/speech/speech_recognizer.h"

#include <QRunnable>
#include <QThreadPool>

#include <chrono>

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
    connect(socket_.get(), &QWebSocket::textMessageReceived, this, &WsSession::handleFrame);
    connect(socket_.get(), &QWebSocket::disconnected, this, &WsSession::finished);
}

WsSession::~WsSession() {
    link_->detach();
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
    const Json message = Json::parse(frame.toStdString(), nullptr, /*allow_exceptions=*/false);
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
    SegmenterConfig c;
    auto take = [&message](const char* key, qint64& field) {
        auto it = message.find(key);
        if (it != message.end() && it->is_number_integer()) field = it->get<qint64>();
    };
    take("stt_min_flush_bytes", c.minFlushBytes);
    take("stt_max_flush_bytes", c.maxFlushBytes);
    take("stt_overlap_bytes", c.overlapBytes);
    take("stt_silence_threshold", c.silenceThreshold);
    take("stt_silence_flush_chunks", c.silenceFlushChunks);
    take("stt_flush_interval_ms", c.flushIntervalMs);
    mode(modeName(message)).segmenter->configure(c);
}

void WsSession::onAudioChunk(const Json& message) {
    const QByteArray base64 = text(message, "data").toLatin1();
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
    for (QByteArray& segment : state.segmenter->push(decoded.decoded))
        recognize(std::move(segment), state.sttModel);
}

void WsSession::onFlush(const Json& message) {
    ModeState& state = mode(modeName(message));
    if (auto segment = state.segmenter->flush()) recognize(std::move(*segment), state.sttModel);
}

void WsSession::recognize(QByteArray segment, QString model) {
    if (!services_.recognizer) return;
    recognitionQueue_.emplace_back(std::move(segment), std::move(model));
    startNextRecognition();
}

void WsSession::startNextRecognition() {
    if (recognizing_ || recognitionQueue_.empty()) return;
    recognizing_ = true;
    auto [pcm, model] = std::move(recognitionQueue_.front());
    recognitionQueue_.pop_front();
    services_.workers->start([link = link_, recognizer = services_.recognizer, pcm = std::move(pcm),
                              model = std::move(model)] {
        QString transcript;
        QString failure;
        try {
            transcript = recognizer->recognize(pcm, model).trimmed();
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        link->post([transcript, failure](WsSession& self) {
            self.recognizing_ = false;
            if (!failure.isEmpty())
                qCWarning(lcRealtime).noquote() << "[ws] recognition failed:" << failure;
            else if (!transcript.isEmpty())
                self.send(nlohmann::ordered_json{{"type", "transcript"},
                                                 {"text", transcript.toStdString()}});
            self.startNextRecognition();
        });
    });
}

void WsSession::onGetAnswer(const Json& message) {
    const std::optional<QString> requestId = optionalText(message, "request_id");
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
    const QByteArray image = text(message, "image_png_b64").toLatin1();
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
    QThreadPool* pool = services_.answerWorkers ? services_.answerWorkers : services_.workers;
    pool->start(
        [link = link_, answers = services_.answers, request = std::move(request), requestId] {
            HintAnswer answer;
            QString failure;
            try {
                answer = answers->answer(request);
                if (answer.question.trimmed().isEmpty() || answer.response.trimmed().isEmpty())
                    failure = QStringLiteral("the answer backend returned an empty answer");
            } catch (const std::exception& e) {
                failure = QString::fromUtf8(e.what());
                if (failure.isEmpty()) failure = QStringLiteral("the answer backend failed");
            }
            link->post([answer, failure, requestId](WsSession& self) {
                if (!failure.isEmpty()) {
                    self.sendError(failure, requestId);
                    return;
                }
                nlohmann::ordered_json reply{{"type", "answer"},
                                             {"question", answer.question.toStdString()},
                                             {"response", answer.response.toStdString()}};
                if (requestId) reply["request_id"] = requestId->toStdString();
                self.send(reply);
            });
        });
}

void WsSession::send(const nlohmann::ordered_json& message) {
    if (socket_->state() != QAbstractSocket::ConnectedState) return;
    socket_->sendTextMessage(
        QString::fromStdString(message.dump(-1, ' ', false, Json::error_handler_t::replace)));
}

void WsSession::sendError(const QString& error, const std::optional<QString>& requestId) {
    nlohmann::ordered_json reply{{"type", "error"}, {"error", error.toStdString()}};
    if (requestId) reply["request_id"] = requestId->toStdString();
    send(reply);
}

}  // namespace tarvex::server
