#pragma once

#include "server/answers/hint_engine.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace tarvex::server {

// Everything a "get_answer" asks with.
struct AnswerRequestData {
    AnswerContext context;
    QString model;
    QByteArray imagePng;  // decoded screenshot, may be empty
};

// Called on the answering thread with the answer's text so far, each time it grows.
using AnswerProgress = std::function<void(const QString& textSoFar)>;

// What answered when the offline hint engine did ("answered_by"); the client names it in its
// own words.
inline constexpr const char* kOfflineHintEngineName = "offline-hint-engine";

// An answer and what wrote it (the model a service reports); answeredBy is empty when unknown.
struct NamedAnswer {
    HintAnswer answer;
    QString answeredBy;
};

// Writes answers. Runs on a worker thread and may block; throws std::exception
// with a short, user-presentable message when it cannot answer.
class AnswerBackend {
public:
    virtual ~AnswerBackend() = default;
    virtual HintAnswer answer(const AnswerRequestData& request) = 0;
    // The same answer, reporting its text as it is written, for backends that write it piece by
    // piece; the others report nothing and answer at once.
    virtual NamedAnswer streamAnswer(const AnswerRequestData& request,
                                     const AnswerProgress& progress) {
        (void)progress;
        return {answer(request), QString()};
    }
};

// The offline default: retrieval hints without a language model.
class HintAnswerBackend final : public AnswerBackend {
public:
    HintAnswer answer(const AnswerRequestData& request) override {
        return engine_.answer(request.context);
    }
    NamedAnswer streamAnswer(const AnswerRequestData& request, const AnswerProgress&) override {
        return {answer(request), QString::fromLatin1(kOfflineHintEngineName)};
    }

private:
    HintEngine engine_;
};

}  // namespace tarvex::server
