#include "app/localization/translations/language_tables.h"

namespace tarvex::translations {

namespace {

// Partial: every key left out falls back to English.
constexpr TranslationEntry kPortuguese[] = {
    {"app.title", u"Tarvex"},
    {"common.save", u"Guardar"},
    {"common.cancel", u"Cancelar"},
    {"overlay.close", u"Fechar"},
    {"overlay.settings", u"Definições"},
    {"overlay.signIn", u"Iniciar sessão"},
    {"overlay.primary.startInterview", u"Iniciar entrevista"},
    {"overlay.primary.stop", u"Parar"},
    {"overlay.primary.startDictation", u"Iniciar ditado"},
    {"overlay.primary.stopDictation", u"Parar ditado"},
    {"overlay.copy", u"Copiar"},
    {"overlay.speaker.interviewer", u"Entrevistador"},
    {"overlay.speaker.you", u"Você"},
    {"overlay.answer.get", u"Obter dica"},
    {"window.settings", u"Definições"},
    {"window.history", u"Histórico"},
    {"window.answer", u"Dica"},
    {"answer.title", u"DICA"},
    {"answer.generating", u"A preparar…"},
    {"answer.copy", u"Copiar"},
    {"tts.enable", u"Ler a resposta em voz alta"},
    {"profile.signOut", u"Terminar sessão"},
    {"profile.signIn", u"Iniciar sessão"},
    {"settings.mode", u"Modo"},
    {"settings.mode.interview", u"Entrevista"},
    {"settings.mode.dictation", u"Ditado"},
    {"settings.language", u"Idioma"},
    {"hotkeys.title", u"Atalhos de teclado"},
    {"hotkeys.action.toggleOverlay", u"Mostrar/Ocultar janela"},
    {"overlay.account", u"Conta"},
};
static_assert(hasUniqueKeys(kPortuguese));

}  // namespace

TranslationTable portugueseTable() {
    return kPortuguese;
}

}  // namespace tarvex::translations
