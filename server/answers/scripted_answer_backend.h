#pragma once

#include "server/answers/answer_backend.h"

namespace tarvex::server {

// Benchmarks and tests only (tarvex-server --scripted-backends): answers every question at once
// with the same response, naming the last line asked about as the question.
class ScriptedAnswerBackend final : public AnswerBackend {
public:
    static constexpr const char* kResponse = "scripted answer";

    HintAnswer answer(const AnswerRequestData& request) override {
        const auto& lines = request.context.lines;
        const QString asked = lines.empty() ? QString() : lines.back().second.trimmed();
        return {asked.isEmpty() ? QStringLiteral("scripted question") : asked,
                QString::fromLatin1(kResponse)};
    }
    NamedAnswer streamAnswer(const AnswerRequestData& request, const AnswerProgress&) override {
        return {answer(request), QStringLiteral("scripted")};
    }
};

}  // namespace tarvex::server
