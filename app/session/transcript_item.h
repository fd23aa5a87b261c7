#pragma once

#include <QDateTime>
#include <QString>

namespace tarvex {

// One recognised phrase of the interview.
struct TranscriptItem {
    QString text;     // as received, not trimmed
    QString speaker;  // "interviewer" or "candidate"
    QDateTime time;   // local time of arrival

    // "HH:mm:ss", 24-hour clock.
    QString formattedTime() const;

    // A phrase with a question mark anywhere is the interviewer's.
    static QString guessSpeaker(const QString& text);
};

}  // namespace tarvex
