#include "app/localization/translations/language_tables.h"

namespace tarvex::translations {

namespace {

// Partial: every key left out falls back to English.
constexpr TranslationEntry kItalian[] = {
    {"app.title", u"Tarvex"},
    {"common.save", u"Salva"},
    {"common.cancel", u"Annulla"},
    {"overlay.close", u"Chiudi"},
    {"overlay.settings", u"Impostazioni"},
    {"overlay.signIn", u"Accedi"},
    {"overlay.primary.startInterview", u"Avvia colloquio"},
    {"overlay.primary.stop", u"Interrompi"},
    {"overlay.primary.startDictation", u"Avvia dettatura"},
    {"overlay.primary.stopDictation", u"Interrompi dettatura"},
    {"overlay.copy", u"Copia"},
    {"overlay.speaker.interviewer", u"Intervistatore"},
    {"overlay.speaker.you", u"Tu"},
    {"overlay.answer.get", u"Ottieni suggerimento"},
    {"window.settings", u"Impostazioni"},
    {"window.history", u"Cronologia"},
    {"window.answer", u"Suggerimento"},
    {"answer.title", u"SUGGERIMENTO"},
    {"answer.generating", u"Preparazione…"},
    {"answer.copy", u"Copia"},
    {"tts.enable", u"Leggi la risposta ad alta voce"},
    {"profile.signOut", u"Esci"},
    {"profile.signIn", u"Accedi"},
    {"settings.mode", u"Modalità"},
    {"settings.mode.interview", u"Colloquio"},
    {"settings.mode.dictation", u"Dettatura"},
    {"settings.language", u"Lingua"},
    {"hotkeys.title", u"Scorciatoie da tastiera"},
    {"hotkeys.action.toggleOverlay", u"Mostra/Nascondi finestra"},
    {"common.saved", u"Salvato"},
    {"common.reset", u"Ripristina"},
    {"overlay.account", u"Account"},
};
static_assert(hasUniqueKeys(kItalian));

}  // namespace

TranslationTable italianTable() {
    return kItalian;
}

}  // namespace tarvex::translations
