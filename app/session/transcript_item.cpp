#include "app/session/transcript_item.h"

namespace tarvex {

QString TranscriptItem::formattedTime() const {
    return time.toString(QStringLiteral("HH:mm:ss"));
}

QString TranscriptItem::guessSpeaker(const QString& text) {
    return text.trimmed().contains(QLatin1Char('?')) ? QStringLiteral("interviewer")
                                                     : QStringLiteral("candidate");
}

}  // namespace tarvex
