#include "server/answers/hint_question.h"

#include "server/answers/hint_text.h"

#include <QStringList>
#include <QStringView>

#include <algorithm>

namespace tarvex::server::hint {

namespace {

// The question must be recent, so older transcript lines are never looked at.
constexpr qsizetype kMaxContextLines = 1000;
constexpr qsizetype kMaxQuestionChars = 600;
constexpr qsizetype kMaxQuestionLines = 12;

bool isInterviewer(const QString& speaker) {
    return QStringView(speaker).trimmed().compare(u"interviewer", Qt::CaseInsensitive) == 0;
}

// Only an utterance's end can reach the question, so a long one is cleaned from its tail.
QString cleanedTail(const QString& text) {
    return sanitized(QStringView(text).trimmed().right(kMaxQuestionChars * 2));
}

}  // namespace

QString extractQuestion(const std::vector<std::pair<QString, QString>>& lines) {
    const qsizetype size = static_cast<qsizetype>(lines.size());
    const qsizetype first = std::max<qsizetype>(0, size - kMaxContextLines);
    qsizetype i = size - 1;
    QString last;
    for (; i >= first; --i) {
        if (isInterviewer(lines[i].first)) {
            if (!cleanedTail(lines[i].second).isEmpty()) break;
        } else if (last.isEmpty()) {
            last = cleanedTail(lines[i].second);
        }
    }
    if (i < first) return clippedTail(last, kMaxQuestionChars);

    QStringList run;
    qsizetype total = 0;
    for (; i >= first && run.size() < kMaxQuestionLines && total < kMaxQuestionChars; --i) {
        if (!isInterviewer(lines[i].first)) break;
        QString text = cleanedTail(lines[i].second);
        if (text.isEmpty()) continue;  // a blank line does not end the run
        total += text.size() + 1;
        run.prepend(std::move(text));
    }
    return clippedTail(run.join(u' '), kMaxQuestionChars);
}

Kind classify(const QString& question) {
    const QString s = spacedWords(question);
    if (containsAny(s, {u" salar", u" compensation", u" pay ", u" paid ", u" money", u" зарплат",
                        u" зп ", u" оклад", u" компенсац", u" вознагражд", u" денежн"}))
        return Kind::Salary;
    if (containsAny(s, {u" strength", u" weakness", u" weak ", u" сильн", u" слаб"}))
        return Kind::StrengthsWeaknesses;
    if (containsAny(s, {u" why do you want",
                        u" why would you want",
                        u" why would you like",
                        u" why us ",
                        u" why this ",
                        u" why our ",
                        u" why are you interested",
                        u" why should we",
                        u" why join",
                        u" why did you apply",
                        u" why are you applying",
                        u" why here ",
                        u" what attracts you",
                        u" what interests you about",
                        u" почему вы хотите",
                        u" почему мы ",
                        u" почему нас ",
                        u" почему именно",
                        u" почему наш",
                        u" почему эт",
                        u" почему вы выбрали",
                        u" почему вы откликнулись",
                        u" чем вас привлек",
                        u" что вас привлек"}))
        return Kind::Motivation;
    if (containsAny(s,
                    {u" tell me about a time", u" tell us about a time", u" describe a time",
                     u" describe a situation", u" give me an example",   u" give an example",
                     u" a time when",          u" a time you",           u" a situation where",
                     u" a situation when",     u" have you ever",        u" how did you handle",
                     u" how did you deal",     u" расскажите о случае",  u" расскажите о ситуации",
                     u" расскажи о случае",    u" опишите ситуацию",     u" опиши ситуацию",
                     u" приведите пример",     u" приведи пример",       u" был ли у вас",
                     u" была ли у вас",        u" случалось ли",         u" как вы справились",
                     u" как вы поступили"}))
        return Kind::Behavioural;
    if (containsAny(
            s, {u" how would you",      u" what is ",      u" what are ",      u" the difference",
                u" difference between", u" explain",       u" how does",       u" how is ",
                u" design a",           u" implement",     u" как бы вы",      u" как вы бы",
                u" что такое",          u" в чем разница", u" чем отличается", u" как работает",
                u" объясните",          u" объясни",       u" спроектируйте",  u" реализуйте"}))
        return Kind::Technical;
    return Kind::General;
}

bool asksForBrevity(const QString& prompt) {
    const QString s = spacedWords(QStringView(prompt).left(kMaxInputChars));
    return containsAny(s, {u" brief", u" briefly", u" short ", u" shorter ", u" concise",
                           u" succinct", u" terse", u" tl dr ", u" one sentence", u" one line",
                           u" кратк", u" коротк", u" лаконичн", u" сжато", u" в двух словах"});
}

namespace {

// Letters counted as (Cyrillic, all); empty text gives (0, 0).
std::pair<qsizetype, qsizetype> letterCounts(QStringView text) {
    qsizetype cyrillic = 0;
    qsizetype letters = 0;
    for (QChar c : text) {
        if (!c.isLetter()) continue;
        ++letters;
        if (c.script() == QChar::Script_Cyrillic) ++cyrillic;
    }
    return {cyrillic, letters};
}

}  // namespace

Lang chooseLanguage(const AnswerContext& context, const QString& question) {
    // "ru-RU" and "ru_RU" name the same language as "ru".
    QStringView code = QStringView(context.language).trimmed();
    const auto region =
        std::find_if(code.begin(), code.end(), [](QChar c) { return c == u'-' || c == u'_'; });
    code = code.left(region - code.begin());
    if (code.compare(u"ru", Qt::CaseInsensitive) == 0) return Lang::Russian;
    if (!code.isEmpty() && code.compare(u"auto", Qt::CaseInsensitive) != 0) return Lang::English;
    // With no question heard yet, the user's own prompt or résumé shows the language they use.
    for (QStringView sample : {QStringView(question), QStringView(context.customPrompt).left(2000),
                               QStringView(context.resumeText).left(4000)}) {
        const auto [cyrillic, letters] = letterCounts(sample);
        if (letters > 0) return cyrillic * 2 > letters ? Lang::Russian : Lang::English;
    }
    return Lang::English;
}

}  // namespace tarvex::server::hint
