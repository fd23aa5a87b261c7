#include "server/answers/hint_engine.h"

#include "server/answers/answers_log.h"
#include "server/answers/hint_question.h"
#include "server/answers/hint_retrieval.h"
#include "server/answers/hint_text.h"
#include "server/answers/hint_wording.h"

#include <QHash>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <exception>
#include <vector>

namespace tarvex::server {

using namespace hint;

namespace {

constexpr qsizetype kMaxQuotedChars = 280;
constexpr int kResumePoints = 3;
constexpr int kJobPoints = 2;
constexpr int kBriefResumePoints = 1;
constexpr int kBriefJobPoints = 1;

QString bullet(QStringView text) {
    QString line = QStringLiteral("\u2022 ");
    line += text;
    return line;
}

bool hasVisibleText(QStringView text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return !c.isSpace() && c.category() != QChar::Other_Control;
    });
}

HintAnswer compose(const AnswerContext& context) {
    const QString question = extractQuestion(context.lines);
    const Lang lang = chooseLanguage(context, question);
    const Phrases& phrases = phrasesFor(lang);
    const bool brief = asksForBrevity(context.customPrompt);
    const Kind kind = classify(question);

    Retrieval retrieval;
    QHash<QString, int>& query = retrieval.query;
    forEachStem(question, [&](const QString& stem) {
        query.insert(stem, query.value(stem, static_cast<int>(query.size())));
    });

    std::vector<Candidate> candidates;
    double floor = 0;
    if (!query.isEmpty()) {
        collectCandidates(context.resumeText, true, retrieval, candidates);
        collectCandidates(context.jobText, false, retrieval, candidates);
        floor = scoreCandidates(candidates, query.size());
    }
    const auto resumePicks =
        best(candidates, true, floor, brief ? kBriefResumePoints : kResumePoints);
    const auto jobPicks = best(candidates, false, floor, brief ? kBriefJobPoints : kJobPoints);

    QStringList out{phrases.disclosure.toString()};
    const Advice advice = adviceFor(kind, lang);
    if (!resumePicks.empty()) {
        out.append(phrases.resumeHeading.toString());
        for (const Candidate* c : resumePicks)
            out.append(bullet(clippedHead(c->text, kMaxQuotedChars)));
    } else {
        const bool hasResume = hasVisibleText(QStringView(context.resumeText).left(kMaxInputChars));
        out.append((question.isEmpty() ? phrases.adviceWithoutQuestion
                    : hasResume        ? phrases.adviceWithoutMatch
                                       : phrases.adviceWithoutResume)
                       .toString());
        if (brief) {
            out.append(bullet(advice.oneLine));
        } else {
            for (QStringView step : advice.steps) {
                if (!step.isEmpty()) out.append(bullet(step));
            }
        }
    }
    if (!jobPicks.empty()) {
        out.append(phrases.jobHeading.toString());
        for (const Candidate* c : jobPicks)
            out.append(bullet(clippedHead(c->text, kMaxQuotedChars)));
    }
    if (!resumePicks.empty() && !brief) out.append(advice.oneLine.toString());

    return {question.isEmpty() ? phrases.noQuestion.toString() : question, out.join(u'\n')};
}

// The engine promises an answer whatever the input: a failure leaves a log line and the fixed
// fallback.
template <typename Work, typename Fallback>
auto answeredAnyway(const char* step, Work work, Fallback fallback) -> decltype(work()) {
    try {
        return work();
    } catch (const std::exception& e) {
        qCWarning(lcAnswers).noquote() << "[hint]" << step << "failed:" << e.what();
    } catch (...) {
        qCWarning(lcAnswers).noquote() << "[hint]" << step << "failed";
    }
    return fallback();
}

}  // namespace

QString HintEngine::question(const AnswerContext& context) const {
    return answeredAnyway(
        "reading the question",
        [&context] {
            const QString question = extractQuestion(context.lines);
            if (!question.isEmpty()) return question;
            return phrasesFor(chooseLanguage(context, question)).noQuestion.toString();
        },
        [] { return QStringLiteral("The question could not be read."); });
}

HintAnswer HintEngine::answer(const AnswerContext& context) const {
    return answeredAnyway(
        "composing the hint", [&context] { return compose(context); },
        [] {
            // Only allocation can fail here; the answer comes from static text, which needs none.
            return HintAnswer{
                QStringLiteral("The question could not be read."),
                QStringLiteral("Offline hint (no language model):\n\u2022 Answer the question "
                               "directly, then give one concrete example.")};
        });
}

}  // namespace tarvex::server
