#include "app/localization/translations/language_tables.h"

namespace tarvex::translations {

namespace {

// Partial: every key left out falls back to English.
constexpr TranslationEntry kCzech[] = {
    {"app.title", u"Tarvex"},
    {"common.save", u"Uložit"},
    {"common.cancel", u"Zrušit"},
    {"overlay.close", u"Zavřít"},
    {"overlay.settings", u"Nastavení"},
    {"overlay.signIn", u"Přihlásit se"},
    {"overlay.primary.startInterview", u"Zahájit pohovor"},
    {"overlay.primary.stop", u"Zastavit"},
    {"overlay.primary.startDictation", u"Zahájit diktování"},
    {"overlay.primary.stopDictation", u"Zastavit diktování"},
    {"overlay.copy", u"Kopírovat"},
    {"overlay.speaker.interviewer", u"Tazatel"},
    {"overlay.speaker.you", u"Vy"},
    {"overlay.answer.get", u"Získat nápovědu"},
    {"window.settings", u"Nastavení"},
    {"window.history", u"Historie"},
    {"window.answer", u"Nápověda"},
    {"answer.title", u"NÁPOVĚDA"},
    {"answer.generating", u"Připravuji…"},
    {"answer.copy", u"Kopírovat"},
    {"tts.enable", u"Číst odpověď nahlas"},
    {"profile.signOut", u"Odhlásit se"},
    {"profile.signIn", u"Přihlásit se"},
    {"settings.mode", u"Režim"},
    {"settings.mode.interview", u"Pohovor"},
    {"settings.mode.dictation", u"Diktování"},
    {"settings.language", u"Jazyk"},
    {"hotkeys.title", u"Klávesové zkratky"},
    {"hotkeys.action.toggleOverlay", u"Zobrazit/Skrýt okno"},
};
static_assert(hasUniqueKeys(kCzech));

}  // namespace

TranslationTable czechTable() {
    return kCzech;
}

}  // namespace tarvex::translations
