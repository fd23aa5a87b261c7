#include "server/answers/hint_engine.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

namespace tarvex::server {
namespace {

// A résumé or posting is far shorter; the cap bounds the work one request can cause.
constexpr qsizetype kMaxInputChars = 200 * 1024;
// The question must be recent, so older transcript lines are never looked at.
constexpr qsizetype kMaxContextLines = 1000;
constexpr qsizetype kMaxQuestionChars = 600;
constexpr qsizetype kMaxQuestionLines = 12;
constexpr qsizetype kMaxQuotedChars = 280;
constexpr int kResumePoints = 3;
constexpr int kJobPoints = 2;
constexpr int kBriefResumePoints = 1;
constexpr int kBriefJobPoints = 1;
constexpr qsizetype kStemLength = 5;
constexpr qsizetype kMinStemBeforeTruncation = 3;
// A line must score at least this share of the rarest matched word's weight: less means it
// shares only words common to much of the text.
constexpr double kRelativeFloor = 0.4;
// Section headings ("EXPERIENCE", "WORK HISTORY") are this short and have no lower-case letter.
constexpr qsizetype kMaxHeadingWords = 4;
// BM25 with every term counted once per line: k1 saturates, b normalises by line length.
constexpr double kBm25K1 = 1.2;
constexpr double kBm25B = 0.75;

enum class Lang { English, Russian };
enum class Kind { Behavioural, Motivation, StrengthsWeaknesses, Salary, Technical, General };

bool isApostrophe(QChar c) {
    return c == u'\'' || c == u'\u2019' || c == u'\u02BC';
}

bool isBulletGlyph(QChar c) {
    switch (c.unicode()) {
        case u'\u2022':  // •
        case u'\u25CF':  // ●
        case u'\u25AA':  // ▪
        case u'\u25A0':  // ■
        case u'\u25E6':  // ◦
        case u'\u25BA':  // ►
        case u'\u25B8':  // ▸
        case u'\u2023':  // ‣
        case u'\u2043':  // ⁃
        case u'\u27A2':  // ➢
        case u'\u2713':  // ✓
        case u'\u2714':  // ✔
            return true;
        default:
            return false;
    }
}

bool isLineBreak(QChar c) {
    return c == u'\n' || c == u'\r' || c == u'\u2028' || c == u'\u2029' || c == u'\f' || c == u'\v';
}

// Drops control characters and unpaired surrogates (a clipped input may split a pair) and
// collapses whitespace, so quoted text is always valid and on one line.
QString sanitized(QStringView text) {
    QString out(text.size(), Qt::Uninitialized);
    QChar* const begin = out.data();
    QChar* w = begin;
    bool pendingSpace = false;
    const auto append = [&](QChar c) {
        if (pendingSpace && w != begin) *w++ = u' ';
        pendingSpace = false;
        *w++ = c;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            append(c);
            *w++ = text[++i];
        } else if (c.isSurrogate() || c == u'\uFEFF') {
            continue;
        } else if (c.unicode() < 0x80 ? c.unicode() <= u' ' || c.unicode() == 0x7F
                                      : c.isSpace() || c.category() == QChar::Other_Control) {
            pendingSpace = true;
        } else {
            append(c);
        }
    }
    out.truncate(w - begin);
    return out;
}

// Keeps the end (where the question usually is), starting at a word boundary when one is near.
QString clippedTail(const QString& text, qsizetype max) {
    if (text.size() <= max) return text;
    qsizetype cut = text.size() - (max - 1);
    if (text[cut].isLowSurrogate()) ++cut;
    const qsizetype space = text.indexOf(u' ', cut);
    if (space >= 0 && space - cut < 40 && space + 1 < text.size()) cut = space + 1;
    return u'\u2026' + text.mid(cut);
}

QString clippedHead(const QString& text, qsizetype max) {
    if (text.size() <= max) return text;
    qsizetype cut = max - 1;
    if (text[cut - 1].isHighSurrogate()) --cut;
    const qsizetype space = text.lastIndexOf(u' ', cut);
    if (space > 0 && cut - space < 40) cut = space;
    return text.left(cut) + u'\u2026';
}

// Calls f with each word, lower-cased. Words are runs of letters and digits; a trailing "++" or
// "#" stays on a short word (C++, C#), and an apostrophe ends a word and drops its tail
// ("engineer's", "what's"). "ё" is folded into "е", as Russian text writes either.
template <typename F>
void forEachWord(QStringView text, F&& f) {
    QString word;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        if (!text[i].isLetterOrNumber()) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < n && text[i].isLetterOrNumber()) ++i;
        qsizetype end = i;
        if (i + 1 < n && isApostrophe(text[i]) && text[i + 1].isLetter()) {
            i += 2;
            while (i < n && text[i].isLetterOrNumber()) ++i;
        } else {
            while (end < n && end - start <= 2 && (text[end] == u'+' || text[end] == u'#')) ++end;
            i = end;
        }
        word.resize(end - start);
        QChar* d = word.data();
        for (qsizetype k = start; k < end; ++k) {
            const char16_t u = text[k].unicode();
            const QChar lower =
                u < 0x80 ? QChar(u >= u'A' && u <= u'Z' ? u + 32 : u) : text[k].toLower();
            *d++ = lower == u'ё' ? u'е' : lower;
        }
        f(word);
    }
}

// " w1 w2 … " so that phrase tests can anchor on word starts and ends.
QString spacedWords(QStringView text) {
    QString out(1, u' ');
    forEachWord(text, [&](const QString& word) {
        out += word;
        out += u' ';
    });
    return out;
}

bool containsAny(const QString& spaced, std::initializer_list<QStringView> phrases) {
    return std::any_of(phrases.begin(), phrases.end(),
                       [&](QStringView p) { return spaced.contains(p); });
}

// Words carrying no topic, including the interviewers' stock openings ("tell me about…").
const QSet<QString>& stopWords() {
    static const QSet<QString> words = [] {
        // Space-separated: English, then Russian, each followed by the words nearly every
        // résumé line could share with a question.
        static constexpr QStringView kWords =
            u"a about above after again against all also am an and any anything are as at be "
            u"because been before being below between both but by can could did do does doing "
            u"done down during each else ever every example few for from further get give go "
            u"going got had has have having he her here hers him his how if in into is it its "
            u"just kind know let like maybe me more most much must my myself no nor not now of "
            u"off ok okay on once one only or other our ours out over own please question really "
            u"right same say see share she should so some something sort such sure talk tell than "
            u"thank thanks that the their them then there these they thing things think this "
            u"those through time to too uh um under until up us very walk want was we well were "
            u"what when where which while who whom why will with would yeah yes you your yours "
            u"yourself describe explain within without across around among upon via per onto "
            u"toward towards since though although however yet still even able way ways lot lots "
            u"situation experience experienced experiences work worked working "
            u"works year years а без более внутри между около после перед нужно надо свою свои "
            u"своих какую каком которая которой которых случае случай ситуации ситуацию ситуация "
            u"бы был была были было быть в вам вас ваш ваша ваше "
            u"вашего вашей вашем ваши вами ведь во вопрос вот все всегда всего всех вы где да "
            u"даже для до его ее ей если есть еще же за здесь и из или им их к как какая какие "
            u"каким каких какой когда который которые кто ли мне много может можете можно мой мы "
            u"на над нам нас не него нет ни но ну о об он она они опишите опиши от очень по под "
            u"пожалуйста почему при приведите приведи пример про расскажите расскажи раз с себе "
            u"себя свой своей своем со так также там тебя то того тоже только тот ты у уже хорошо "
            u"чем через что чтобы эта эти это этого этой этом этот я скажите объясните опыт опыта "
            u"опыте опытом работа работе работой работы работал работала работали год года лет ";
        QSet<QString> set;
        for (QStringView w : kWords.split(u' ', Qt::SkipEmptyParts)) set.insert(w.toString());
        return set;
    }();
    return words;
}

bool stripSuffix(QString& word, std::initializer_list<QStringView> suffixes) {
    for (QStringView s : suffixes) {
        if (word.size() - s.size() >= kMinStemBeforeTruncation && word.endsWith(s)) {
            word.chop(s.size());
            return true;
        }
    }
    return false;
}

// Strips one common inflection (two for English, so "leadership" meets "lead") and keeps the
// first few letters; words with digits or symbols (C++, S3, 2019) stay whole.
QString stemOf(const QString& word) {
    if (!std::all_of(word.begin(), word.end(), [](QChar c) { return c.isLetter(); })) return word;
    QString stem = word;
    if (stem.front().script() == QChar::Script_Cyrillic) {
        stripSuffix(stem,
                    {u"ями", u"ами", u"ого", u"его", u"ому", u"ему", u"ыми", u"ими", u"ой", u"ей",
                     u"ом",  u"ем",  u"ам",  u"ям",  u"ах",  u"ях",  u"ую",  u"юю",  u"ая", u"яя",
                     u"ое",  u"ее",  u"ые",  u"ие",  u"ый",  u"ий",  u"ов",  u"ев",  u"ть", u"а",
                     u"я",   u"о",   u"е",   u"ы",   u"и",   u"у",   u"ю",   u"ь",   u"й"});
    } else {
        for (int pass = 0; pass < 2; ++pass) {
            if (!stripSuffix(stem,
                             {u"ship", u"ings", u"ing", u"ers", u"er", u"ed", u"es", u"ly", u"s"}))
                break;
        }
    }
    stem.truncate(kStemLength);
    return stem;
}

// Calls f with the stem of each content word.
template <typename F>
void forEachStem(QStringView text, F&& f) {
    const QSet<QString>& stop = stopWords();
    forEachWord(text, [&](const QString& word) {
        if (word.size() < 2 || stop.contains(word)) return;
        f(stemOf(word));
    });
}

// ---- question ----------------------------------------------------------------------------------

bool isInterviewer(const QString& speaker) {
    return QStringView(speaker).trimmed().compare(u"interviewer", Qt::CaseInsensitive) == 0;
}

// Only an utterance's end can reach the question, so a long one is cleaned from its tail.
QString cleanedTail(const QString& text) {
    return sanitized(QStringView(text).trimmed().right(kMaxQuestionChars * 2));
}

// Empty when nothing was said yet.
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

// ---- language ----------------------------------------------------------------------------------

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

// ---- retrieval ---------------------------------------------------------------------------------

struct Candidate {
    QString text;
    bool fromResume = false;
    qsizetype contentWords = 0;
    std::vector<int> matched;  // indices of the question stems the line contains
    double score = 0;
};

QString withoutListMarker(const QString& line) {
    static constexpr QStringView kMarkers = u"-*+>\u2013\u2014\u00B7o";
    if (line.size() >= 2 && kMarkers.contains(line[0]) && line[1] == u' ') return line.mid(2);
    qsizetype digits = 0;
    while (digits < line.size() && line[digits].isDigit()) ++digits;
    if (digits > 0 && digits <= 3 && digits + 1 < line.size() &&
        (line[digits] == u'.' || line[digits] == u')') && line[digits + 1] == u' ')
        return line.mid(digits + 2);
    return line;
}

// "e.g.", "U.S.", an initial "J." or a listed abbreviation before a full stop do not end a
// sentence.
bool endsWithAbbreviation(QStringView before) {
    const qsizetype space = before.lastIndexOf(u' ');
    const QStringView word = before.mid(space + 1);
    if (word.size() <= 1 || word.contains(u'.')) return true;
    for (QStringView a : {u"vs", u"etc", u"inc", u"ltd", u"co", u"mr", u"mrs", u"ms", u"dr", u"jr",
                          u"sr", u"no", u"approx", u"т.е", u"др", u"г", u"гг", u"т.д"}) {
        if (word.compare(a, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

void appendSentences(const QString& line, QStringList& out) {
    const qsizetype n = line.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i + 1 < n; ++i) {
        const QChar c = line[i];
        if (line[i + 1] != u' ') continue;
        bool boundary = false;
        if (c == u'.' || c == u'!' || c == u'?' || c == u'\u2026') {
            // line is sanitised, so line[i + 2] exists and starts the next word.
            boundary =
                !line[i + 2].isLower() &&
                (c != u'.' || !endsWithAbbreviation(QStringView(line).mid(start, i - start)));
        }
        if (boundary) {
            out.append(line.mid(start, i + 1 - start));
            start = i + 2;
        }
    }
    if (start < n) out.append(line.mid(start));
}

// Splits a résumé or posting into bullet lines and sentences, cleaned for quoting.
QStringList splitIntoSentences(QStringView text) {
    QStringList out;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isLineBreak(text[i]) && !isBulletGlyph(text[i])) continue;
        const QString line = withoutListMarker(sanitized(text.mid(start, i - start)));
        if (!line.isEmpty()) appendSentences(line, out);
        start = i + 1;
    }
    return out;
}

// What a word means for scoring: a stop word, a content word absent from the question, or the index
// of the question stem it shares.
constexpr int kStopWord = -2;
constexpr int kOtherWord = -1;

// Per-request state of the retrieval: the question's stems and caches that keep the work per word
// to one lookup, since a résumé repeats the same few hundred words.
struct Retrieval {
    QHash<QString, int> query;      // stem -> index
    QHash<QString, int> wordClass;  // word -> kStopWord, kOtherWord or a query index
    QSet<QString> seen;             // lower-cased lines already taken

    int classOf(const QString& word) {
        const auto cached = wordClass.constFind(word);
        if (cached != wordClass.constEnd()) return cached.value();
        const int wordClassValue = word.size() < 2 || stopWords().contains(word)
                                       ? kStopWord
                                       : query.value(stemOf(word), kOtherWord);
        wordClass.insert(word, wordClassValue);
        return wordClassValue;
    }
};

void collectCandidates(const QString& source, bool fromResume, Retrieval& retrieval,
                       std::vector<Candidate>& out) {
    const QStringList sentences = splitIntoSentences(QStringView(source).left(kMaxInputChars));
    for (const QString& sentence : sentences) {
        // A line repeated (or shared by both texts) is quoted once, from the first place it occurs.
        const QString key = sentence.toLower();
        if (retrieval.seen.contains(key)) continue;
        retrieval.seen.insert(key);
        Candidate candidate;
        forEachWord(sentence, [&](const QString& word) {
            const int wordClass = retrieval.classOf(word);
            if (wordClass == kStopWord) return;
            ++candidate.contentWords;
            if (wordClass >= 0) candidate.matched.push_back(wordClass);
        });
        if (candidate.contentWords == 0) continue;
        if (candidate.contentWords <= kMaxHeadingWords &&
            std::none_of(sentence.begin(), sentence.end(), [](QChar c) { return c.isLower(); }))
            continue;
        std::sort(candidate.matched.begin(), candidate.matched.end());
        candidate.matched.erase(std::unique(candidate.matched.begin(), candidate.matched.end()),
                                candidate.matched.end());
        candidate.text = sentence;
        candidate.fromResume = fromResume;
        out.push_back(std::move(candidate));
    }
}

// Scores every candidate and returns the score below which a line counts as noise.
double scoreCandidates(std::vector<Candidate>& candidates, qsizetype queryStems) {
    if (candidates.empty()) return 0;
    std::vector<qsizetype> documentFrequency(static_cast<size_t>(queryStems), 0);
    double totalWords = 0;
    for (const Candidate& c : candidates) {
        totalWords += static_cast<double>(c.contentWords);
        for (int q : c.matched) ++documentFrequency[static_cast<size_t>(q)];
    }
    const double count = static_cast<double>(candidates.size());
    const double averageWords = totalWords / count;
    const auto idf = [&](qsizetype df) {
        const double d = static_cast<double>(df);
        return std::log(1 + (count - d + 0.5) / (d + 0.5));
    };
    double rarest = 0;
    for (qsizetype df : documentFrequency) {
        if (df > 0) rarest = std::max(rarest, idf(df));
    }
    for (Candidate& c : candidates) {
        const double lengthNorm =
            1 - kBm25B + kBm25B * static_cast<double>(c.contentWords) / averageWords;
        const double termWeight = (kBm25K1 + 1) / (1 + kBm25K1 * lengthNorm);
        for (int q : c.matched)
            c.score += idf(documentFrequency[static_cast<size_t>(q)]) * termWeight;
    }
    return rarest * kRelativeFloor;
}

std::vector<const Candidate*> best(const std::vector<Candidate>& candidates, bool fromResume,
                                   double floor, int limit) {
    std::vector<const Candidate*> picked;
    for (const Candidate& c : candidates) {
        if (c.fromResume == fromResume && c.score > 0 && c.score >= floor) picked.push_back(&c);
    }
    // Stable, so equal scores keep the order of the source text.
    std::stable_sort(picked.begin(), picked.end(),
                     [](const Candidate* a, const Candidate* b) { return a->score > b->score; });
    if (picked.size() > static_cast<size_t>(limit)) picked.resize(static_cast<size_t>(limit));
    return picked;
}

// ---- wording -----------------------------------------------------------------------------------

struct Phrases {
    QStringView disclosure;
    QStringView noQuestion;
    QStringView resumeHeading;
    QStringView jobHeading;
    QStringView adviceWithoutQuestion;
    QStringView adviceWithoutResume;
    QStringView adviceWithoutMatch;
};

const Phrases& phrasesFor(Lang lang) {
    static constexpr Phrases kEnglish{
        u"Offline hint (no language model):",
        u"No question from the interviewer yet.",
        u"From your résumé, talk about:",
        u"Connect it to the job posting:",
        u"No question to match yet; a strong answer usually goes like this:",
        u"No résumé text was given; shape the answer like this:",
        u"No résumé line matches this question; shape the answer like this:",
    };
    static constexpr Phrases kRussian{
        u"Офлайн-подсказка (без языковой модели):",
        u"Интервьюер ещё не задал вопрос.",
        u"Из вашего резюме стоит упомянуть:",
        u"Свяжите ответ с вакансией:",
        u"Вопроса пока нет; сильный ответ обычно строится так:",
        u"Резюме не передано; постройте ответ так:",
        u"В резюме нет строк по этому вопросу; постройте ответ так:",
    };
    return lang == Lang::Russian ? kRussian : kEnglish;
}

struct Advice {
    std::array<QStringView, 4> steps;  // unused entries are empty
    QStringView oneLine;
};

Advice adviceFor(Kind kind, Lang lang) {
    const bool ru = lang == Lang::Russian;
    switch (kind) {
        case Kind::Behavioural:
            if (ru)
                return {{u"Ситуация: опишите контекст в одном-двух предложениях.",
                         u"Задача: за что отвечали именно вы.",
                         u"Действия: что вы сделали сами, по шагам.",
                         u"Результат: чем всё закончилось, по возможности в цифрах, и какой "
                         u"вывод вы сделали."},
                        u"Расскажите по STAR: ситуация, задача, действия, результат — по одному "
                        u"предложению."};
            return {{u"Situation: set the scene in one or two sentences.",
                     u"Task: what you were responsible for.",
                     u"Action: what you did yourself, step by step.",
                     u"Result: the outcome, in numbers if you can, and what you learned."},
                    u"Tell it as STAR: situation, task, action, result, one sentence each."};
        case Kind::Motivation:
            if (ru)
                return {{u"Назовите две-три конкретные вещи в компании, продукте или команде, "
                         u"которые вас привлекают.",
                         u"Свяжите каждую с вашим опытом и с тем, чем хотите заниматься дальше.",
                         u"Закончите тем, что вы принесёте в эту роль в первые месяцы."},
                        u"Назовите одну конкретную причину интереса и свяжите её с вашим "
                        u"опытом."};
            return {{u"Name two or three specific things about the company, product or team "
                     u"that draw you.",
                     u"Link each one to your experience and to what you want to do next.",
                     u"End with what you would bring to the role in the first months."},
                    u"Name one specific thing that draws you and link it to your experience."};
        case Kind::StrengthsWeaknesses:
            if (ru)
                return {{u"Сильная сторона: выберите важную для этой роли и подкрепите коротким "
                         u"примером (ситуация, действия, результат).",
                         u"Слабая сторона: назовите настоящую, но не ключевую для роли, и "
                         u"расскажите, как вы над ней работаете.",
                         u"Будьте честны и закончите тем, что уже улучшилось."},
                        u"Одна реальная сильная сторона с примером; одна слабая сторона и как вы "
                        u"её исправляете."};
            return {{u"Strength: pick one that matters for this role and prove it with a short "
                     u"example (situation, action, result).",
                     u"Weakness: name a real one that is not core to the role and say what you "
                     u"are doing about it.",
                     u"Stay honest and end on the progress you have made."},
                    u"One real strength with a short example; one real weakness and how you are "
                    u"improving it."};
        case Kind::Salary:
            if (ru)
                return {{u"Назовите обоснованную вилку, а не одну цифру, исходя из рынка для этой "
                         u"роли и региона.",
                         u"Скажите, что для вас важен весь пакет (бонусы, опционы, льготы, рост), "
                         u"поэтому в пределах вилки вы гибки.",
                         u"Если говорить рано, спросите, какой бюджет заложен на эту позицию."},
                        u"Назовите обоснованную вилку и скажите, что гибки с учётом всего "
                        u"пакета."};
            return {{u"Give a researched range, not a single figure, based on the market for "
                     u"this role and location.",
                     u"Say the whole package matters (bonus, equity, benefits, growth), so you "
                     u"are flexible within the range.",
                     u"If it is too early to say, ask what range is budgeted for the role."},
                    u"Give a researched range and say you are flexible on the whole package."};
        case Kind::Technical:
            if (ru)
                return {{u"Переформулируйте задачу и уточните ограничения (нагрузка, задержки, "
                         u"объём данных).",
                         u"Начните с простого рабочего решения, затем улучшите его и назовите "
                         u"компромиссы.",
                         u"Упомяните, где применяли это на практике и каким был результат."},
                        u"Сначала простое решение, затем один компромисс и один пример из "
                        u"практики."};
            return {{u"Restate the problem and ask about constraints (scale, latency, data size).",
                     u"Start with a simple working approach, then improve it and name the "
                     u"trade-offs.",
                     u"Mention where you used it in practice and what the result was."},
                    u"Give the simple approach first, then one trade-off and one real use."};
        case Kind::General:
            break;
    }
    if (ru)
        return {{u"Ответьте на вопрос прямо в первом предложении.",
                 u"Подкрепите одним конкретным примером: ситуация, задача, действия, результат.",
                 u"Закончите связью с этой ролью."},
                u"Ответьте прямо и приведите один конкретный пример (ситуация, задача, действия, "
                u"результат)."};
    return {{u"Answer the question directly in the first sentence.",
             u"Back it with one concrete example: situation, task, action, result.",
             u"Finish by linking it to this role."},
            u"Answer directly, then give one concrete example (situation, task, action, "
            u"result)."};
}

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

}  // namespace

QString HintEngine::question(const AnswerContext& context) const {
    try {
        const QString question = extractQuestion(context.lines);
        if (!question.isEmpty()) return question;
        return phrasesFor(chooseLanguage(context, question)).noQuestion.toString();
    } catch (...) {
        return QStringLiteral("The question could not be read.");
    }
}

HintAnswer HintEngine::answer(const AnswerContext& context) const {
    try {
        return compose(context);
    } catch (...) {
        // Only allocation can fail here; answer from static text, which needs none.
        return {QStringLiteral("The question could not be read."),
                QStringLiteral("Offline hint (no language model):\n\u2022 Answer the question "
                               "directly, then give one concrete example.")};
    }
}

}  // namespace tarvex::server
