#pragma once

#include "server/answers/answer_backend.h"
#include "server/openai/openai_config.h"

#include <nlohmann/json.hpp>

namespace tarvex::server {

// Answers through any OpenAI-compatible "/v1/chat/completions" endpoint. The transcript, the
// candidate's prompt, résumé, job posting and language go into the messages; a screenshot goes
// as an image part. The client's "model" wins over the configured one.
class OpenAiChatAnswerBackend final : public AnswerBackend {
public:
    explicit OpenAiChatAnswerBackend(OpenAiEndpointConfig config);
    HintAnswer answer(const AnswerRequestData& request) override;

private:
    OpenAiEndpointConfig config_;
    HintEngine questions_;
};

// The JSON body sent for `request` (public for tests).
nlohmann::ordered_json chatCompletionBody(const AnswerRequestData& request,
                                          const QString& defaultModel);
// The same body as the bytes sent, built without copying a screenshot more than once.
QByteArray chatCompletionPayload(const AnswerRequestData& request, const QString& defaultModel);

// The assistant's text from a chat-completions reply body; throws std::runtime_error when the
// body has none.
QString chatCompletionText(const QByteArray& body);

}  // namespace tarvex::server
