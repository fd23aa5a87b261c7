#pragma once

#include "server/answers/answer_backend.h"
#include "server/openai/openai_config.h"
#include "server/openai/sse_reader.h"

#include <nlohmann/json.hpp>

namespace tarvex::server {

// Answers through any OpenAI-compatible "/v1/chat/completions" endpoint. The transcript, the
// candidate's prompt, résumé, job posting and language go into the messages; a screenshot goes
// as an image part. The client's "model" wins over the configured one. The completion is asked
// for as a stream and read as it arrives; a service that answers with one whole reply instead is
// read as that. The answer names the model the service says wrote it.
class OpenAiChatAnswerBackend final : public AnswerBackend {
public:
    explicit OpenAiChatAnswerBackend(OpenAiEndpointConfig config);
    HintAnswer answer(const AnswerRequestData& request) override;
    NamedAnswer streamAnswer(const AnswerRequestData& request,
                             const AnswerProgress& progress) override;

private:
    OpenAiEndpointConfig config_;
    HintEngine questions_;
};

// The JSON body sent for `request` (public for tests).
nlohmann::ordered_json chatCompletionBody(const AnswerRequestData& request,
                                          const QString& defaultModel);
// The same body as the bytes sent, built without copying a screenshot more than once.
QByteArray chatCompletionPayload(const AnswerRequestData& request, const QString& defaultModel);

// A streamed chat completion's text, put together from its server-sent events as their bytes
// arrive (public for tests). Reading stops being worth it past kMaxTextChars: far more than a
// client is ever passed on.
class ChatCompletionStream {
public:
    static constexpr qsizetype kMaxTextChars = 64 * 1024;

    // Takes the next bytes; true when the text grew. Throws std::runtime_error when the service
    // reports an error in the stream, or a line is over-long.
    bool feed(const QByteArray& bytes);
    const QString& text() const { return text_; }
    // The model the chunks name; empty when none did.
    const QString& model() const { return model_; }
    // The service said the answer is complete ("[DONE]" or a finish reason).
    bool complete() const { return complete_; }
    bool full() const { return text_.size() >= kMaxTextChars; }
    // Any event came at all: a body of none is not a stream.
    bool sawEvents() const { return sawEvents_; }

private:
    void onEvent(const QByteArray& data);

    SseReader reader_;
    QString text_;
    QString model_;
    bool complete_ = false;
    bool grew_ = false;
    bool sawEvents_ = false;
};

// The assistant's text from a chat-completions reply body; throws std::runtime_error when the
// body has none.
QString chatCompletionText(const QByteArray& body);

}  // namespace tarvex::server
