#include "server/answers/hint_retrieval.h"

#include "server/answers/hint_text.h"

#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <cmath>

namespace tarvex::server::hint {

namespace {

// A line must score at least this share of the rarest matched word's weight: less means it
// shares only words common to much of the text.
constexpr double kRelativeFloor = 0.4;
// Section headings ("EXPERIENCE", "WORK HISTORY") are this short and have no lower-case letter.
constexpr qsizetype kMaxHeadingWords = 4;
// BM25 with every term counted once per line: k1 saturates, b normalises by line length.
constexpr double kBm25K1 = 1.2;
constexpr double kBm25B = 0.75;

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

}  // namespace

int Retrieval::classOf(const QString& word) {
    const auto cached = wordClass.constFind(word);
    if (cached != wordClass.constEnd()) return cached.value();
    const int wordClassValue = word.size() < 2 || stopWords().contains(word)
                                   ? kStopWord
                                   : query.value(stemOf(word), kOtherWord);
    wordClass.insert(word, wordClassValue);
    return wordClassValue;
}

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

}  // namespace tarvex::server::hint
