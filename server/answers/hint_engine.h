#pragma once

#include <QString>

#include <utility>
#include <vector>

namespace tarvex::server {

// What the client sends when it asks for a suggested answer.
struct AnswerContext {
    // (speaker, text), oldest first; speaker is "interviewer" or "candidate".
    std::vector<std::pair<QString, QString>> lines;
    QString customPrompt;
    QString resumeText;
    QString jobText;
    QString jobUrl;
    // "auto", "en", "ru", "de", …; empty means "auto".
    QString language;
};

struct HintAnswer {
    QString question;
    QString response;
};

// The answer used when no language model is configured. The question is the interviewer's last
// run of lines (or, with no interviewer line, the last line of anyone). The response opens by
// saying it comes from the offline engine, then quotes the résumé and job-posting lines that share
// the most content words with the question (stemmed, rare words weighing more); when no résumé
// line matches it gives answer-structure advice for the kind of question asked (behavioural,
// motivation, strengths/weaknesses, salary, technical, general). Fixed phrases are in Russian for
// "ru", or for "auto" when the question is mostly Cyrillic, and English otherwise. A prompt asking
// for brevity gets fewer points. Each text input is read up to 200 KB. Stateless and deterministic;
// one instance may serve any number of threads.
class HintEngine {
public:
    // Never throws; always returns a non-empty question and response.
    HintAnswer answer(const AnswerContext& context) const;
    // The question alone, as answer() would name it; never empty, never throws.
    QString question(const AnswerContext& context) const;
};

}  // namespace tarvex::server
