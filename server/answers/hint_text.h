#pragma once

// Text handling shared by the parts of the offline hint engine: cleaning, clipping, words and
// their stems.

#include <QChar>
#include <QSet>
#include <QString>
#include <QStringView>

#include <initializer_list>

namespace tarvex::server::hint {

// A résumé or posting is far shorter; the cap bounds the work one request can cause.
inline constexpr qsizetype kMaxInputChars = 200 * 1024;

inline bool isApostrophe(QChar c) {
    return c == u'\'' || c == u'\u2019' || c == u'\u02BC';
}

bool isBulletGlyph(QChar c);
bool isLineBreak(QChar c);

// Drops control characters and unpaired surrogates (a clipped input may split a pair) and
// collapses whitespace, so quoted text is always valid and on one line.
QString sanitized(QStringView text);

// Keeps the end (where the question usually is), starting at a word boundary when one is near.
QString clippedTail(const QString& text, qsizetype max);
// Keeps the start, ending at a word boundary when one is near.
QString clippedHead(const QString& text, qsizetype max);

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
QString spacedWords(QStringView text);

bool containsAny(const QString& spaced, std::initializer_list<QStringView> phrases);

// Words carrying no topic, including the interviewers' stock openings ("tell me about…").
const QSet<QString>& stopWords();

// Strips one common inflection (two for English, so "leadership" meets "lead") and keeps the
// first few letters; words with digits or symbols (C++, S3, 2019) stay whole.
QString stemOf(const QString& word);

// Calls f with the stem of each content word.
template <typename F>
void forEachStem(QStringView text, F&& f) {
    const QSet<QString>& stop = stopWords();
    forEachWord(text, [&](const QString& word) {
        if (word.size() < 2 || stop.contains(word)) return;
        f(stemOf(word));
    });
}

}  // namespace tarvex::server::hint
