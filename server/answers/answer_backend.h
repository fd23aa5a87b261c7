#pragma once

#include "server/answers/hint_engine.h"

#include <QByteArray>
#include <QString>

namespace tarvex::server {

// Everything a "get_answer" asks with.
struct AnswerRequestData {
    AnswerContext context;
    QString model;
    QByteArray imagePng;  // decoded screenshot, may be empty
};

// Writes answers. Runs on a worker thread and may block; throws std::exception
// with a short, user-presentable message when it cannot answer.
class AnswerBackend {
public:
    virtual ~AnswerBackend() = default;
    virtual HintAnswer answer(const AnswerRequestData& request) = 0;
};

// The offline default: retrieval hints without a language model.
class HintAnswerBackend final : public AnswerBackend {
public:
    HintAnswer answer(const AnswerRequestData& request) override {
        return engine_.answer(request.context);
    }

private:
    HintEngine engine_;
};

}  // namespace tarvex::server
