#pragma once

#include <QString>

namespace tarvex::server {

// The most text one frame relays to a client, which lays it out on its UI thread: a recogniser
// gone wrong, or a hostile service behind this server, must not hand it megabytes.
//
// A transcript comes from one segment, at most a minute of audio, and a minute of the fastest
// speech is about 2,000 characters: twice that leaves room for any language's spelling.
inline constexpr qsizetype kMaxRelayedTranscriptChars = 4000;
// A spoken answer of several minutes runs to a few thousand characters.
inline constexpr qsizetype kMaxRelayedAnswerChars = 12000;
// The question an answer repeats is a line or two of the transcript.
inline constexpr qsizetype kMaxRelayedQuestionChars = 2000;

// `text` when it has at most `max` characters (UTF-16 units, as the client counts them);
// otherwise its start followed by "…", `max` characters at most in all, ending at a word
// boundary when there is one in the last tenth of what fits. A surrogate pair is never split.
QString cutForRelay(const QString& text, qsizetype max);

}  // namespace tarvex::server
