#include "server/answers/openai_chat_answer_backend.h"

#include "server/openai/blocking_http.h"

#include <QLocale>

#include <stdexcept>

namespace tarvex::server {

namespace {

const QString kService = QStringLiteral("the answer service");
// A whole (not streamed) reply read beyond this is refused: no answer is anywhere near it.
constexpr qsizetype kMaxWholeReplyBytes = 16 * 1024 * 1024;
// Résumés and postings beyond this are clipped: the model's context is finite and costs money.
constexpr qsizetype kMaxAttachmentChars = 60000;
constexpr qsizetype kMaxTranscriptLines = 40;

std::string utf8(const QString& s) {
    return s.toStdString();
}

QString clipped(const QString& text) {
    const QString t = text.trimmed();
    return t.size() > kMaxAttachmentChars ? t.left(kMaxAttachmentChars) + QStringLiteral("…") : t;
}

QString languageInstruction(const QString& raw) {
    const QString code = raw.trimmed().toLower();
    if (code.isEmpty() || code == QLatin1String("auto"))
        return QStringLiteral("Answer in the language the interviewer speaks.");
    const QLocale locale(code);
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage)
        return QStringLiteral("Answer in the language with the code \"%1\".").arg(code);
    return QStringLiteral("Answer in %1.").arg(QLocale::languageToString(locale.language()));
}

QString speakerLabel(const QString& speaker) {
    const QString s = speaker.trimmed().toLower();
    if (s == QLatin1String("interviewer")) return QStringLiteral("Interviewer");
    if (s == QLatin1String("candidate")) return QStringLiteral("Candidate");
    return s.isEmpty() ? QStringLiteral("Unknown") : speaker.trimmed();
}

QString userText(const AnswerRequestData& request) {
    const AnswerContext& c = request.context;
    QStringList parts;
    QStringList transcript;
    const qsizetype first = std::max<qsizetype>(0, qsizetype(c.lines.size()) - kMaxTranscriptLines);
    for (qsizetype i = first; i < qsizetype(c.lines.size()); ++i) {
        const auto& [speaker, text] = c.lines[size_t(i)];
        if (text.trimmed().isEmpty()) continue;
        transcript << speakerLabel(speaker) + QStringLiteral(": ") + text.trimmed();
    }
    parts << (transcript.isEmpty()
                  ? QStringLiteral("Transcript: nothing has been said yet.")
                  : QStringLiteral("Transcript (oldest first):\n") + transcript.join(u'\n'));
    if (!c.customPrompt.trimmed().isEmpty())
        parts << QStringLiteral("Instructions from the candidate:\n") + c.customPrompt.trimmed();
    if (!c.resumeText.trimmed().isEmpty())
        parts << QStringLiteral("The candidate's résumé:\n") + clipped(c.resumeText);
    if (!c.jobText.trimmed().isEmpty() || !c.jobUrl.trimmed().isEmpty()) {
        QString job = QStringLiteral("The job posting");
        if (!c.jobUrl.trimmed().isEmpty()) job += QStringLiteral(" (") + c.jobUrl.trimmed() + u')';
        job += QStringLiteral(":\n") + clipped(c.jobText);
        parts << job.trimmed();
    }
    if (!request.imagePng.isEmpty())
        parts << QStringLiteral("The attached screenshot shows what the candidate is looking at.");
    return parts.join(QStringLiteral("\n\n"));
}

// The body, with `imageUrl` as the screenshot's address when there is a screenshot.
nlohmann::ordered_json bodyWithImageUrl(const AnswerRequestData& request,
                                        const QString& defaultModel, std::string imageUrl) {
    const QString model =
        request.model.trimmed().isEmpty() ? defaultModel : request.model.trimmed();
    const QString system =
        QStringLiteral(
            "You help a candidate during a live job interview. Suggest what the candidate can say "
            "next in answer to the interviewer's latest question: first person, ready to speak, "
            "concise, concrete, using the résumé where it fits. ") +
        languageInstruction(request.context.language);

    nlohmann::ordered_json user{{"role", "user"}};
    if (request.imagePng.isEmpty()) {
        user["content"] = utf8(userText(request));
    } else {
        user["content"] = nlohmann::ordered_json::array(
            {{{"type", "text"}, {"text", utf8(userText(request))}},
             {{"type", "image_url"}, {"image_url", {{"url", std::move(imageUrl)}}}}});
    }
    nlohmann::ordered_json body;
    if (!model.isEmpty()) body["model"] = utf8(model);
    body["messages"] =
        nlohmann::ordered_json::array({{{"role", "system"}, {"content", utf8(system)}}, user});
    // Streamed, so the first words reach the candidate while the rest is written.
    body["stream"] = true;
    return body;
}

std::string imageDataUrl(const QByteArray& png) {
    const QByteArray base64 = png.toBase64();
    std::string url = "data:image/png;base64,";
    url.append(base64.constData(), size_t(base64.size()));
    return url;
}

}  // namespace

nlohmann::ordered_json chatCompletionBody(const AnswerRequestData& request,
                                          const QString& defaultModel) {
    return bodyWithImageUrl(
        request, defaultModel,
        request.imagePng.isEmpty() ? std::string() : imageDataUrl(request.imagePng));
}

QByteArray chatCompletionPayload(const AnswerRequestData& request, const QString& defaultModel) {
    // A screenshot runs to megabytes, and through a JSON document it would be copied several
    // times over: its base64 goes straight into the text in place of a marker. Base64 needs no
    // escaping. The screenshot's address is the document's last string, so the marker's last
    // quoted occurrence is that one, whatever the candidate's own texts hold.
    const std::string marker = "tarvex-screenshot-" + std::to_string(quintptr(&request));
    const std::string text = bodyWithImageUrl(request, defaultModel, marker)
                                 .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (request.imagePng.isEmpty()) return QByteArray::fromStdString(text);
    const std::string quoted = '"' + marker + '"';
    const size_t at = text.rfind(quoted);
    if (at == std::string::npos) return QByteArray::fromStdString(text);
    const qsizetype base64Size = (request.imagePng.size() + 2) / 3 * 4;
    QByteArray payload;
    payload.reserve(qsizetype(text.size()) + base64Size + 32);
    payload.append(text.data(), qsizetype(at) + 1);
    payload.append("data:image/png;base64,");
    payload.append(request.imagePng.toBase64());
    payload.append(text.data() + at + quoted.size() - 1,
                   qsizetype(text.size() - at - quoted.size() + 1));
    return payload;
}

QString chatCompletionText(const QByteArray& body) {
    const auto json = parseReplyJson(body);
    const auto fail = [] {
        throw std::runtime_error("the answer service replied without an answer text");
    };
    if (!json.is_object() || !json.contains("choices") || !json["choices"].is_array() ||
        json["choices"].empty())
        fail();
    const auto& choice = json["choices"][0];
    if (!choice.is_object() || !choice.contains("message") || !choice["message"].is_object())
        fail();
    const auto& content = choice["message"].value("content", nlohmann::json());
    QString text;
    if (content.is_string()) {
        text = QString::fromStdString(content.get<std::string>());
    } else if (content.is_array()) {
        // Some servers answer with content parts even for plain text.
        for (const auto& part : content)
            if (part.is_object() && part.value("type", "") == "text" && part.contains("text") &&
                part["text"].is_string())
                text += QString::fromStdString(part["text"].get<std::string>());
    }
    text = text.trimmed();
    if (text.isEmpty()) fail();
    return text;
}

bool ChatCompletionStream::feed(const QByteArray& bytes) {
    grew_ = false;
    reader_.feed(bytes, [this](const QByteArray& data) { onEvent(data); });
    return grew_;
}

void ChatCompletionStream::onEvent(const QByteArray& data) {
    sawEvents_ = true;
    if (data.trimmed() == "[DONE]") {
        complete_ = true;
        return;
    }
    const auto json = parseReplyJson(data);
    // A keep-alive or an event of another kind carries no text.
    if (!json.is_object()) return;
    if (const auto error = json.find("error"); error != json.end() && !error->is_null()) {
        HttpResult asReply{200, data};
        QString message = openAiErrorText(kService, asReply);
        message.replace(QStringLiteral("answered HTTP 200"), QStringLiteral("failed part way"));
        throw std::runtime_error(message.toStdString());
    }
    if (const auto model = json.find("model"); model != json.end() && model->is_string()) {
        const QString named = QString::fromStdString(model->get<std::string>()).trimmed();
        if (!named.isEmpty()) model_ = named.left(200);
    }
    const auto choices = json.find("choices");
    if (choices == json.end() || !choices->is_array() || choices->empty()) return;
    const auto& choice = (*choices)[0];
    if (!choice.is_object()) return;
    if (const auto delta = choice.find("delta"); delta != choice.end() && delta->is_object()) {
        const auto content = delta->find("content");
        if (content != delta->end() && content->is_string() && !full()) {
            const QString piece = QString::fromStdString(content->get<std::string>());
            if (!piece.isEmpty()) {
                text_ += piece.left(kMaxTextChars - text_.size());
                grew_ = true;
            }
        }
    }
    if (const auto reason = choice.find("finish_reason");
        reason != choice.end() && reason->is_string())
        complete_ = true;
}

OpenAiChatAnswerBackend::OpenAiChatAnswerBackend(OpenAiEndpointConfig config)
    : config_(std::move(config)) {}

HintAnswer OpenAiChatAnswerBackend::answer(const AnswerRequestData& request) {
    return streamAnswer(request, {}).answer;
}

NamedAnswer OpenAiChatAnswerBackend::streamAnswer(const AnswerRequestData& request,
                                                  const AnswerProgress& progress) {
    const QByteArray body = chatCompletionPayload(request, config_.model);
    QNetworkRequest http(openAiEndpoint(config_.baseUrl, QStringLiteral("/chat/completions")));
    http.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    http.setRawHeader("Accept", "text/event-stream, application/json");
    if (!config_.apiKey.isEmpty())
        http.setRawHeader("Authorization", "Bearer " + config_.apiKey.toUtf8());
    // Some compatible services ignore "stream" and send one JSON reply: its first byte tells.
    enum class Kind { unknown, events, whole } kind = Kind::unknown;
    ChatCompletionStream stream;
    QByteArray whole;
    const auto onChunk = [&](const QByteArray& chunk) {
        if (kind == Kind::unknown) {
            const QByteArray start = chunk.trimmed();
            if (start.isEmpty()) return true;
            kind = start.startsWith('{') ? Kind::whole : Kind::events;
        }
        if (kind == Kind::whole) {
            if (whole.size() + chunk.size() > kMaxWholeReplyBytes)
                throw std::runtime_error("the answer service replied with more than 16 MB");
            whole += chunk;
            return true;
        }
        if (stream.feed(chunk) && progress) progress(stream.text());
        return !stream.complete() && !stream.full();
    };
    const HttpResult result = blockingPostStreamed(kService, http, body, config_.timeout, onChunk);
    if (result.status < 200 || result.status > 299)
        throw std::runtime_error(openAiErrorText(kService, result).toStdString());
    const QString asked =
        request.model.trimmed().isEmpty() ? config_.model.trimmed() : request.model.trimmed();
    if (kind == Kind::whole) {
        const auto json = parseReplyJson(whole);
        QString model;
        if (json.is_object() && json.contains("model") && json["model"].is_string())
            model = QString::fromStdString(json["model"].get<std::string>()).trimmed().left(200);
        return {{questions_.question(request.context), chatCompletionText(whole)},
                model.isEmpty() ? asked : model};
    }
    if (!stream.sawEvents())
        throw std::runtime_error("the answer service replied without an answer text");
    if (!stream.complete() && !stream.full())
        throw std::runtime_error(
            "the answer service's stream broke off before the answer was complete");
    const QString text = stream.text().trimmed();
    if (text.isEmpty())
        throw std::runtime_error("the answer service replied without an answer text");
    return {{questions_.question(request.context), text},
            stream.model().isEmpty() ? asked : stream.model()};
}

}  // namespace tarvex::server
