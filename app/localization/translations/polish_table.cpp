#include "app/localization/translations/language_tables.h"

namespace tarvex::translations {

namespace {

// Partial: every key left out falls back to English.
constexpr TranslationEntry kPolish[] = {
    {"app.title", u"Tarvex"},
    {"common.save", u"Zapisz"},
    {"common.cancel", u"Anuluj"},
    {"overlay.close", u"Zamknij"},
    {"overlay.settings", u"Ustawienia"},
    {"overlay.signIn", u"Zaloguj się"},
    {"overlay.primary.startInterview", u"Rozpocznij rozmowę"},
    {"overlay.primary.stop", u"Zatrzymaj"},
    {"overlay.primary.startDictation", u"Rozpocznij dyktowanie"},
    {"overlay.primary.stopDictation", u"Zatrzymaj dyktowanie"},
    {"overlay.copy", u"Kopiuj"},
    {"overlay.speaker.interviewer", u"Rekruter"},
    {"overlay.speaker.you", u"Ty"},
    {"overlay.answer.get", u"Uzyskaj podpowiedź"},
    {"window.settings", u"Ustawienia"},
    {"window.history", u"Historia"},
    {"window.answer", u"Podpowiedź"},
    {"answer.title", u"PODPOWIEDŹ"},
    {"answer.generating", u"Przygotowuję…"},
    {"answer.copy", u"Kopiuj"},
    {"tts.enable", u"Czytaj odpowiedź na głos"},
    {"profile.signOut", u"Wyloguj się"},
    {"profile.signIn", u"Zaloguj się"},
    {"settings.mode", u"Tryb"},
    {"settings.mode.interview", u"Rozmowa kwalifikacyjna"},
    {"settings.mode.dictation", u"Dyktowanie"},
    {"settings.language", u"Język"},
    {"hotkeys.title", u"Skróty klawiszowe"},
    {"hotkeys.action.toggleOverlay", u"Pokaż/Ukryj okno"},
    {"overlay.account", u"Konto"},
};
static_assert(hasUniqueKeys(kPolish));

}  // namespace

TranslationTable polishTable() {
    return kPolish;
}

}  // namespace tarvex::translations
