#include "app/localization/translations/language_tables.h"

namespace tarvex::translations {

namespace {

// Partial: every key left out falls back to English.
constexpr TranslationEntry kDanish[] = {
    {"app.title", u"Tarvex"},
    {"common.save", u"Gem"},
    {"common.cancel", u"Annuller"},
    {"overlay.close", u"Luk"},
    {"overlay.settings", u"Indstillinger"},
    {"overlay.signIn", u"Log ind"},
    {"overlay.primary.startInterview", u"Start interview"},
    {"overlay.primary.stop", u"Stop"},
    {"overlay.primary.startDictation", u"Start diktering"},
    {"overlay.primary.stopDictation", u"Stop diktering"},
    {"overlay.copy", u"Kopiér"},
    {"overlay.speaker.interviewer", u"Interviewer"},
    {"overlay.speaker.you", u"Du"},
    {"overlay.answer.get", u"Få et tip"},
    {"window.settings", u"Indstillinger"},
    {"window.history", u"Historik"},
    {"window.answer", u"Tip"},
    {"answer.title", u"TIP"},
    {"answer.generating", u"Forbereder…"},
    {"answer.copy", u"Kopiér"},
    {"tts.enable", u"Læs svaret højt"},
    {"profile.signOut", u"Log ud"},
    {"profile.signIn", u"Log ind"},
    {"settings.mode", u"Tilstand"},
    {"settings.mode.interview", u"Interview"},
    {"settings.mode.dictation", u"Diktering"},
    {"settings.language", u"Sprog"},
    {"hotkeys.title", u"Genvejstaster"},
    {"hotkeys.action.toggleOverlay", u"Vis/Skjul vinduet"},
};
static_assert(hasUniqueKeys(kDanish));

}  // namespace

TranslationTable danishTable() {
    return kDanish;
}

}  // namespace tarvex::translations
