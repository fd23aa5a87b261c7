#include "app/localization/translations/language_tables.h"

namespace tarvex::translations {

namespace {

// Partial: every key left out falls back to English.
constexpr TranslationEntry kRomanian[] = {
    {"app.title", u"Tarvex"},
    {"common.save", u"Salvează"},
    {"common.cancel", u"Anulează"},
    {"overlay.close", u"Închide"},
    {"overlay.settings", u"Setări"},
    {"overlay.signIn", u"Conectare"},
    {"overlay.primary.startInterview", u"Începe interviul"},
    {"overlay.primary.stop", u"Oprește"},
    {"overlay.primary.startDictation", u"Începe dictarea"},
    {"overlay.primary.stopDictation", u"Oprește dictarea"},
    {"overlay.copy", u"Copiază"},
    {"overlay.speaker.interviewer", u"Intervievator"},
    {"overlay.speaker.you", u"Tu"},
    {"overlay.answer.get", u"Obține un indiciu"},
    {"window.settings", u"Setări"},
    {"window.history", u"Istoric"},
    {"window.answer", u"Indiciu"},
    {"answer.title", u"INDICIU"},
    {"answer.generating", u"Se pregătește…"},
    {"answer.copy", u"Copiază"},
    {"tts.enable", u"Citește răspunsul cu voce tare"},
    {"profile.signOut", u"Deconectare"},
    {"profile.signIn", u"Conectare"},
    {"settings.mode", u"Mod"},
    {"settings.mode.interview", u"Interviu"},
    {"settings.mode.dictation", u"Dictare"},
    {"settings.language", u"Limbă"},
    {"hotkeys.title", u"Comenzi rapide"},
    {"hotkeys.action.toggleOverlay", u"Afișează/Ascunde fereastra"},
};
static_assert(hasUniqueKeys(kRomanian));

}  // namespace

TranslationTable romanianTable() {
    return kRomanian;
}

}  // namespace tarvex::translations
