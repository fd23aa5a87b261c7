#include "app/localization/translations/language_tables.h"

namespace tarvex::translations {

namespace {

// Partial: every key left out falls back to English.
constexpr TranslationEntry kDutch[] = {
    {"app.title", u"Tarvex"},
    {"common.save", u"Opslaan"},
    {"common.cancel", u"Annuleren"},
    {"overlay.close", u"Sluiten"},
    {"overlay.settings", u"Instellingen"},
    {"overlay.signIn", u"Inloggen"},
    {"overlay.primary.startInterview", u"Interview starten"},
    {"overlay.primary.stop", u"Stoppen"},
    {"overlay.primary.startDictation", u"Dicteren starten"},
    {"overlay.primary.stopDictation", u"Dicteren stoppen"},
    {"overlay.copy", u"Kopiëren"},
    {"overlay.speaker.interviewer", u"Interviewer"},
    {"overlay.speaker.you", u"Jij"},
    {"overlay.answer.get", u"Hint krijgen"},
    {"window.settings", u"Instellingen"},
    {"window.history", u"Geschiedenis"},
    {"window.answer", u"Hint"},
    {"answer.title", u"HINT"},
    {"answer.generating", u"Voorbereiden…"},
    {"answer.copy", u"Kopiëren"},
    {"tts.enable", u"Antwoord voorlezen"},
    {"profile.signOut", u"Uitloggen"},
    {"profile.signIn", u"Inloggen"},
    {"settings.mode", u"Modus"},
    {"settings.mode.interview", u"Interview"},
    {"settings.mode.dictation", u"Dicteren"},
    {"settings.language", u"Taal"},
    {"hotkeys.title", u"Sneltoetsen"},
    {"hotkeys.action.toggleOverlay", u"Overlay tonen/verbergen"},
    {"overlay.account", u"Account"},
};
static_assert(hasUniqueKeys(kDutch));

}  // namespace

TranslationTable dutchTable() {
    return kDutch;
}

}  // namespace tarvex::translations
