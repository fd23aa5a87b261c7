#include "tts_gender.h"

namespace tarvex {

QString ttsGenderName(TtsGender gender) {
    return gender == TtsGender::male ? QStringLiteral("male") : QStringLiteral("female");
}

TtsGender ttsGenderFromRaw(const QString& text) {
    return text.trimmed().toLower() == QLatin1String("male") ? TtsGender::male : TtsGender::female;
}

}  // namespace tarvex
