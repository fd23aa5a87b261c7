#include "server/answers/openai_chat_answer_backend.h"

#include "server/openai/blocking_http.h"

#include <QLocale>

#include <stdexcept>

namespace tarvex::server {

namespace {

const QString kService = QStringLiteral("the answer service");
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

}  // namespace

nlohmann::ordered_json chatCompletionBody(const AnswerRequestData& request,
                                          const QString& defaultModel) {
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
        const QByteArray dataUrl = "data:image/png;base64," + request.imagePng.toBase64();
        user["content"] = nlohmann::ordered_json::array(
            {{{"type", "text"}, {"text", utf8(userText(request))}},
             {{"type", "image_url"}, {"image_url", {{"url", dataUrl.toStdString()}}}}});
    }
    nlohmann::ordered_json body;
    if (!model.isEmpty()) body["model"] = utf8(model);
    body["messages"] =
        nlohmann::ordered_json::array({{{"role", "system"}, {"content", utf8(system)}}, user});
    return body;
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

OpenAiChatAnswerBackend::OpenAiChatAnswerBackend(OpenAiEndpointConfig config)
    : config_(std::move(config)) {}

HintAnswer OpenAiChatAnswerBackend::answer(const AnswerRequestData& request) {
    const QByteArray body = QByteArray::fromStdString(
        chatCompletionBody(request, config_.model)
            .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    QNetworkRequest http(openAiEndpoint(config_.baseUrl, QStringLiteral("/chat/completions")));
    http.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (!config_.apiKey.isEmpty())
        http.setRawHeader("Authorization", "Bearer " + config_.apiKey.toUtf8());
    const HttpResult result = blockingPost(kService, http, body, config_.timeout);
    if (result.status < 200 || result.status > 299)
        throw std::runtime_error(openAiErrorText(kService, result).toStdString());
    return {questions_.question(request.context), chatCompletionText(result.body)};
}

}  // namespace tarvex::server
