#include "server/answers/scripted_streaming_answer_backend.h"

#include <QStringList>

#include <thread>

namespace tarvex::server {

HintAnswer ScriptedStreamingAnswerBackend::answer(const AnswerRequestData& request) {
    return streamAnswer(request, {}).answer;
}

NamedAnswer ScriptedStreamingAnswerBackend::streamAnswer(const AnswerRequestData& request,
                                                         const AnswerProgress& progress) {
    const QStringList words = QString::fromLatin1(kResponse).split(u' ');
    // On a schedule from the start, so the time the reporting takes does not slow the pace.
    const auto start = std::chrono::steady_clock::now();
    QString text;
    for (qsizetype i = 0; i < words.size(); ++i) {
        std::this_thread::sleep_until(start + pace_.firstPiece + pace_.interval * i);
        if (i > 0) text += u' ';
        text += words[i];
        if (progress) progress(text);
    }
    const auto& lines = request.context.lines;
    const QString asked = lines.empty() ? QString() : lines.back().second.trimmed();
    return {{asked.isEmpty() ? QStringLiteral("scripted question") : asked, text},
            QString::fromLatin1(kAnsweredBy)};
}

}  // namespace tarvex::server
