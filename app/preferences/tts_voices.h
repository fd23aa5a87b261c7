#pragma once

#include "app/platform/channels/value.h"
#include "app/preferences/tts_gender.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace tarvex {

// One synthesiser voice: text under "name", "locale" and "gender". A voice that
// the synthesiser named only by a plain text has just "name".
using TtsVoice = QMap<QString, QString>;
using TtsVoiceList = QList<TtsVoice>;

// The voice list as the synthesiser answered it, each entry normalised; nothing
// when the answer is not a list. A map gives its three members as text (absent
// ones empty); any other entry is read as JSON text, and an object gives the same
// three members; anything else becomes {"name": its text}.
std::optional<TtsVoiceList> normalizeVoiceList(const Value& answer);

// Trimmed name, "|", trimmed locale: "Anna|ru-RU"; without a locale "Anna|".
QString voiceIdFromMap(const TtsVoice& voice);

// The first voice whose id is exactly the trimmed id; failing that, the first
// voice whose trimmed, non-empty name is the id or the part of the id before
// its "|" (ids stored as a bare name, voices whose locale changed). An empty id
// finds nothing.
std::optional<TtsVoice> voiceMapFromId(const TtsVoiceList& voices, const QString& id);

// From the voice's gender text when it has one (the name is then ignored, even
// if the text says neither), else from the first word of its name against short
// lists of well-known voice names.
bool looksLikeGender(const TtsVoice& voice, TtsGender gender);

// The voices that look like the gender, in list order; the whole list when none
// does, so a choice is always offered.
TtsVoiceList voicesForGender(const TtsVoiceList& voices, TtsGender gender);

// The voices whose locale is in one of the languages ("ru" takes "ru-RU", "ru_RU" and "ru")
// first, then the others; each part keeps its list order.
TtsVoiceList voicesInLanguagesFirst(const TtsVoiceList& voices, const QStringList& languages);

// The id of the first of voicesForGender; empty for an empty list.
QString defaultVoiceIdForGender(const TtsVoiceList& voices, TtsGender gender);

}  // namespace tarvex
