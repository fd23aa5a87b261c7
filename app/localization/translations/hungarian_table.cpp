#include "app/localization/translations/language_tables.h"

namespace tarvex::translations {

namespace {

// Partial: every key left out falls back to English.
constexpr TranslationEntry kHungarian[] = {
    {"app.title", u"Tarvex"},
    {"common.save", u"Mentés"},
    {"common.cancel", u"Mégse"},
    {"overlay.close", u"Bezárás"},
    {"overlay.settings", u"Beállítások"},
    {"overlay.signIn", u"Bejelentkezés"},
    {"overlay.primary.startInterview", u"Interjú indítása"},
    {"overlay.primary.stop", u"Leállítás"},
    {"overlay.primary.startDictation", u"Diktálás indítása"},
    {"overlay.primary.stopDictation", u"Diktálás leállítása"},
    {"overlay.copy", u"Másolás"},
    {"overlay.speaker.interviewer", u"Kérdező"},
    {"overlay.speaker.you", u"Te"},
    {"overlay.answer.get", u"Tipp kérése"},
    {"window.settings", u"Beállítások"},
    {"window.history", u"Előzmények"},
    {"window.answer", u"Tipp"},
    {"answer.title", u"TIPP"},
    {"answer.generating", u"Előkészítés…"},
    {"answer.copy", u"Másolás"},
    {"tts.enable", u"Válasz felolvasása"},
    {"profile.signOut", u"Kijelentkezés"},
    {"profile.signIn", u"Bejelentkezés"},
    {"settings.mode", u"Mód"},
    {"settings.mode.interview", u"Interjú"},
    {"settings.mode.dictation", u"Diktálás"},
    {"settings.language", u"Nyelv"},
    {"hotkeys.title", u"Gyorsbillentyűk"},
    {"hotkeys.action.toggleOverlay", u"Ablak megjelenítése/elrejtése"},
};
static_assert(hasUniqueKeys(kHungarian));

}  // namespace

TranslationTable hungarianTable() {
    return kHungarian;
}

}  // namespace tarvex::translations
