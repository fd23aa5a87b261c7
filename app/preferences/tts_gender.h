#pragma once

#include <QString>

namespace tarvex {

// Which of the two chosen voices reads aloud.
enum class TtsGender { male, female };

// "male" or "female": the wire and storage form.
QString ttsGenderName(TtsGender gender);

// Trimmed and lower-cased, exactly "male" is male; anything else, the empty
// text included, is female.
TtsGender ttsGenderFromRaw(const QString& text);

}  // namespace tarvex
