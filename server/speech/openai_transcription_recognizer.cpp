#include "server/speech/openai_transcription_recognizer.h"

#include "server/openai/blocking_http.h"

#include <QtEndian>

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace tarvex::server {

namespace {

const QString kService = QStringLiteral("the transcription service");

void putLe32(QByteArray& out, quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void putLe16(QByteArray& out, quint16 v) {
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

}  // namespace

QByteArray wavFromPcm16Mono16k(const QByteArray& pcm) {
    const quint32 dataBytes = quint32(pcm.size() & ~qsizetype(1));
    constexpr quint32 kRate = 16000;
    QByteArray out;
    out.reserve(44 + qsizetype(dataBytes));
    out += "RIFF";
    putLe32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    putLe32(out, 16);         // fmt chunk size
    putLe16(out, 1);          // PCM
    putLe16(out, 1);          // mono
    putLe32(out, kRate);      // sample rate
    putLe32(out, kRate * 2);  // byte rate
    putLe16(out, 2);          // block align
    putLe16(out, 16);         // bits per sample
    out += "data";
    putLe32(out, dataBytes);
    out.append(pcm.constData(), qsizetype(dataBytes));
    return out;
}

OpenAiTranscriptionRecognizer::OpenAiTranscriptionRecognizer(OpenAiEndpointConfig config)
    : config_(std::move(config)) {}

QString OpenAiTranscriptionRecognizer::recognize(const QByteArray& pcm, const QString& model) {
    const QString chosen = model.trimmed().isEmpty() ? config_.model : model.trimmed();
    MultipartBody form;
    form.addFile("file", "audio.wav", "audio/wav", wavFromPcm16Mono16k(pcm));
    if (!chosen.isEmpty()) form.addField("model", chosen.toUtf8());
    form.addField("response_format", "json");
    const QByteArray body = form.finish();

    QNetworkRequest request(
        openAiEndpoint(config_.baseUrl, QStringLiteral("/audio/transcriptions")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, form.contentType());
    if (!config_.apiKey.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + config_.apiKey.toUtf8());
    const HttpResult result = blockingPost(kService, request, body, config_.timeout);
    if (result.status < 200 || result.status > 299)
        throw std::runtime_error(openAiErrorText(kService, result).toStdString());

    const auto json = parseReplyJson(result.body);
    if (!json.is_object() || !json.contains("text") || !json["text"].is_string())
        throw std::runtime_error("the transcription service answered without a \"text\" string");
    return QString::fromStdString(json["text"].get<std::string>()).trimmed();
}

}  // namespace tarvex::server
