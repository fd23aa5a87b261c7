#include "app/localization/translations/language_tables.h"

namespace tarvex::translations {

namespace {

// Partial: every key left out falls back to English.
constexpr TranslationEntry kNorwegian[] = {
    {"app.title", u"Tarvex"},
    {"common.save", u"Lagre"},
    {"common.cancel", u"Avbryt"},
    {"overlay.close", u"Lukk"},
    {"overlay.settings", u"Innstillinger"},
    {"overlay.signIn", u"Logg inn"},
    {"overlay.primary.startInterview", u"Start intervju"},
    {"overlay.primary.stop", u"Stopp"},
    {"overlay.primary.startDictation", u"Start diktering"},
    {"overlay.primary.stopDictation", u"Stopp diktering"},
    {"overlay.copy", u"Kopier"},
    {"overlay.speaker.interviewer", u"Intervjuer"},
    {"overlay.speaker.you", u"Du"},
    {"overlay.answer.get", u"Få et tips"},
    {"window.settings", u"Innstillinger"},
    {"window.history", u"Historikk"},
    {"window.answer", u"Tips"},
    {"answer.title", u"TIPS"},
    {"answer.generating", u"Forbereder…"},
    {"answer.copy", u"Kopier"},
    {"tts.enable", u"Les opp svaret"},
    {"profile.signOut", u"Logg ut"},
    {"profile.signIn", u"Logg inn"},
    {"settings.mode", u"Modus"},
    {"settings.mode.interview", u"Intervju"},
    {"settings.mode.dictation", u"Diktering"},
    {"settings.language", u"Språk"},
    {"hotkeys.title", u"Hurtigtaster"},
    {"hotkeys.action.toggleOverlay", u"Vis/Skjul vinduet"},
};
static_assert(hasUniqueKeys(kNorwegian));

}  // namespace

TranslationTable norwegianTable() {
    return kNorwegian;
}

}  // namespace tarvex::translations
