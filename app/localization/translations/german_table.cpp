#include "app/localization/translations/language_tables.h"

namespace tarvex::translations {

namespace {

// Partial: every key left out falls back to English.
constexpr TranslationEntry kGerman[] = {
    {"app.title", u"Tarvex"},
    {"common.save", u"Speichern"},
    {"common.cancel", u"Abbrechen"},
    {"overlay.close", u"Schließen"},
    {"overlay.settings", u"Einstellungen"},
    {"overlay.signIn", u"Anmelden"},
    {"overlay.primary.startInterview", u"Interview starten"},
    {"overlay.primary.stop", u"Stoppen"},
    {"overlay.primary.startDictation", u"Diktat starten"},
    {"overlay.primary.stopDictation", u"Diktat beenden"},
    {"overlay.copy", u"Kopieren"},
    {"overlay.speaker.interviewer", u"Interviewer"},
    {"overlay.speaker.you", u"Sie"},
    {"overlay.answer.get", u"Hinweis erhalten"},
    {"window.settings", u"Einstellungen"},
    {"window.history", u"Verlauf"},
    {"window.answer", u"Hinweis"},
    {"answer.title", u"HINWEIS"},
    {"answer.generating", u"Wird vorbereitet…"},
    {"answer.copy", u"Kopieren"},
    {"tts.enable", u"Antwort vorlesen"},
    {"profile.signOut", u"Abmelden"},
    {"profile.signIn", u"Anmelden"},
    {"settings.mode", u"Modus"},
    {"settings.mode.interview", u"Interview"},
    {"settings.mode.dictation", u"Diktat"},
    {"settings.language", u"Sprache"},
    {"hotkeys.title", u"Tastenkürzel"},
    {"hotkeys.action.toggleOverlay", u"Overlay ein-/ausblenden"},
    {"common.saved", u"Gespeichert"},
    {"common.reset", u"Zurücksetzen"},
    {"overlay.account", u"Konto"},
    {"overlay.prompt", u"Anweisung"},
    {"overlay.prompt.sources", u"Quellen"},
    {"overlay.prompt.collapse", u"Einklappen"},
    {"overlay.prompt.open", u"Öffnen"},
    {"overlay.additional.placeholder", u"Nachfrage / weitere Fragen…"},
    {"overlay.history", u"Verlauf"},
    {"overlay.dictation", u"Diktat"},
    {"window.voiceSettings", u"Stimme"},
    {"window.hotkeys", u"Tastenkürzel"},
    {"window.profile", u"Profil"},
    {"answer.size.smaller", u"Kleiner"},
    {"answer.size.larger", u"Größer"},
    {"tts.rate", u"Geschwindigkeit"},
    {"tts.volume", u"Lautstärke"},
    {"history.mode.dictation", u"Diktat"},
    {"history.mode.transcript", u"Gesamtes Gespräch"},
    {"profile.signedIn", u"Angemeldet"},
    {"profile.notSignedIn", u"Abgemeldet"},
    {"settings.model", u"Modell"},
    {"hotkeys.recording.record", u"Aufnehmen"},
    {"hotkeys.action.smartCapture", u"Intelligente Bildschirmaufnahme"},
    {"hotkeys.action.getAnswer", u"Hinweis erhalten"},
    {"hotkeys.action.dictationToggle", u"Diktat"},
};
static_assert(hasUniqueKeys(kGerman));

}  // namespace

TranslationTable germanTable() {
    return kGerman;
}

}  // namespace tarvex::translations
