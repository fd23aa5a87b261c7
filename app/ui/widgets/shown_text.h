#pragma once

#include <QString>

namespace tarvex::ui {

// How much of a text that came from outside one place on screen lays out. Word-wrapped layout
// grows with the text, so a long one would stall the UI; the whole text stays with the session
// for copying, answers and history.
// One phrase (a transcript line, the dictation's last phrase) and one error line.
inline constexpr qsizetype kMaxShownPhraseChars = 4000;
// One answer.
inline constexpr qsizetype kMaxShownAnswerChars = 60000;
// The history window's whole text (80 phrases at most).
inline constexpr qsizetype kMaxShownHistoryChars = 80 * kMaxShownPhraseChars;

// `text` when it holds at most `maxChars` characters, else its first `maxChars` (one fewer
// rather than half a surrogate pair) followed by "…".
QString shownExcerpt(const QString& text, qsizetype maxChars);

// `text` with every line cut as by shownExcerpt to `maxLineChars`; when the result is still
// longer than `maxChars`, only its end is kept, after "…" and a line break.
QString shownLines(const QString& text, qsizetype maxLineChars, qsizetype maxChars);

}  // namespace tarvex::ui
