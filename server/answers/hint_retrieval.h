#pragma once

// Finding the résumé and job-posting lines worth quoting for a question: the texts are split into
// bullet lines and sentences, and each is scored by the question's content words it shares (BM25,
// rare words weighing more).

#include <QHash>
#include <QSet>
#include <QString>

#include <vector>

namespace tarvex::server::hint {

struct Candidate {
    QString text;
    bool fromResume = false;
    qsizetype contentWords = 0;
    std::vector<int> matched;  // indices of the question stems the line contains
    double score = 0;
};

// What a word means for scoring: a stop word, a content word absent from the question, or the index
// of the question stem it shares.
inline constexpr int kStopWord = -2;
inline constexpr int kOtherWord = -1;

// Per-request state of the retrieval: the question's stems and caches that keep the work per word
// to one lookup, since a résumé repeats the same few hundred words.
struct Retrieval {
    QHash<QString, int> query;      // stem -> index
    QHash<QString, int> wordClass;  // word -> kStopWord, kOtherWord or a query index
    QSet<QString> seen;             // lower-cased lines already taken

    int classOf(const QString& word);
};

// Adds the lines of `source` worth scoring to `out`: not seen before, not headings, with content
// words.
void collectCandidates(const QString& source, bool fromResume, Retrieval& retrieval,
                       std::vector<Candidate>& out);

// Scores every candidate and returns the score below which a line counts as noise.
double scoreCandidates(std::vector<Candidate>& candidates, qsizetype queryStems);

// The best-scoring lines from one source, at most `limit`, none below `floor`; equal scores keep
// the order of the source text.
std::vector<const Candidate*> best(const std::vector<Candidate>& candidates, bool fromResume,
                                   double floor, int limit);

}  // namespace tarvex::server::hint
