#include "app/localization/translations/language_tables.h"

namespace tarvex::translations {

namespace {

// Partial: every key left out falls back to English.
constexpr TranslationEntry kSwedish[] = {
    {"app.title", u"Tarvex"},
    {"common.save", u"Spara"},
    {"common.cancel", u"Avbryt"},
    {"overlay.close", u"Stäng"},
    {"overlay.settings", u"Inställningar"},
    {"overlay.signIn", u"Logga in"},
    {"overlay.primary.startInterview", u"Starta intervju"},
    {"overlay.primary.stop", u"Stoppa"},
    {"overlay.primary.startDictation", u"Starta diktering"},
    {"overlay.primary.stopDictation", u"Stoppa diktering"},
    {"overlay.copy", u"Kopiera"},
    {"overlay.speaker.interviewer", u"Intervjuare"},
    {"overlay.speaker.you", u"Du"},
    {"overlay.answer.get", u"Få tips"},
    {"window.settings", u"Inställningar"},
    {"window.history", u"Historik"},
    {"window.answer", u"Tips"},
    {"answer.title", u"TIPS"},
    {"answer.generating", u"Förbereder…"},
    {"answer.copy", u"Kopiera"},
    {"tts.enable", u"Läs upp svaret"},
    {"profile.signOut", u"Logga ut"},
    {"profile.signIn", u"Logga in"},
    {"settings.mode", u"Läge"},
    {"settings.mode.interview", u"Intervju"},
    {"settings.mode.dictation", u"Diktering"},
    {"settings.language", u"Språk"},
    {"hotkeys.title", u"Kortkommandon"},
    {"hotkeys.action.toggleOverlay", u"Visa/Dölj fönstret"},
};
static_assert(hasUniqueKeys(kSwedish));

}  // namespace

TranslationTable swedishTable() {
    return kSwedish;
}

}  // namespace tarvex::translations
