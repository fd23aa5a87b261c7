#include "app/localization/translations/language_tables.h"

namespace tarvex::translations {

namespace {

// Partial: every key left out falls back to English.
constexpr TranslationEntry kFinnish[] = {
    {"app.title", u"Tarvex"},
    {"common.save", u"Tallenna"},
    {"common.cancel", u"Peruuta"},
    {"overlay.close", u"Sulje"},
    {"overlay.settings", u"Asetukset"},
    {"overlay.signIn", u"Kirjaudu sisään"},
    {"overlay.primary.startInterview", u"Aloita haastattelu"},
    {"overlay.primary.stop", u"Pysäytä"},
    {"overlay.primary.startDictation", u"Aloita sanelu"},
    {"overlay.primary.stopDictation", u"Lopeta sanelu"},
    {"overlay.copy", u"Kopioi"},
    {"overlay.speaker.interviewer", u"Haastattelija"},
    {"overlay.speaker.you", u"Sinä"},
    {"overlay.answer.get", u"Hae vihje"},
    {"window.settings", u"Asetukset"},
    {"window.history", u"Historia"},
    {"window.answer", u"Vihje"},
    {"answer.title", u"VIHJE"},
    {"answer.generating", u"Valmistellaan…"},
    {"answer.copy", u"Kopioi"},
    {"tts.enable", u"Lue vastaus ääneen"},
    {"profile.signOut", u"Kirjaudu ulos"},
    {"profile.signIn", u"Kirjaudu sisään"},
    {"settings.mode", u"Tila"},
    {"settings.mode.interview", u"Haastattelu"},
    {"settings.mode.dictation", u"Sanelu"},
    {"settings.language", u"Kieli"},
    {"hotkeys.title", u"Pikanäppäimet"},
    {"hotkeys.action.toggleOverlay", u"Näytä/Piilota ikkuna"},
};
static_assert(hasUniqueKeys(kFinnish));

}  // namespace

TranslationTable finnishTable() {
    return kFinnish;
}

}  // namespace tarvex::translations
