#include "app/localization/translations/language_tables.h"

namespace tarvex::translations {

namespace {

// Partial: every key left out falls back to English.
constexpr TranslationEntry kSpanish[] = {
    {"app.title", u"Tarvex"},
    {"common.save", u"Guardar"},
    {"common.cancel", u"Cancelar"},
    {"overlay.close", u"Cerrar"},
    {"overlay.settings", u"Ajustes"},
    {"overlay.signIn", u"Iniciar sesión"},
    {"overlay.primary.startInterview", u"Iniciar entrevista"},
    {"overlay.primary.stop", u"Detener"},
    {"overlay.primary.startDictation", u"Iniciar dictado"},
    {"overlay.primary.stopDictation", u"Detener dictado"},
    {"overlay.copy", u"Copiar"},
    {"overlay.speaker.interviewer", u"Entrevistador"},
    {"overlay.speaker.you", u"Tú"},
    {"overlay.answer.get", u"Obtener pista"},
    {"window.settings", u"Ajustes"},
    {"window.history", u"Historial"},
    {"window.answer", u"Pista"},
    {"answer.title", u"PISTA"},
    {"answer.generating", u"Preparando…"},
    {"answer.copy", u"Copiar"},
    {"tts.enable", u"Leer la respuesta en voz alta"},
    {"profile.signOut", u"Cerrar sesión"},
    {"profile.signIn", u"Iniciar sesión"},
    {"settings.mode", u"Modo"},
    {"settings.mode.interview", u"Entrevista"},
    {"settings.mode.dictation", u"Dictado"},
    {"settings.language", u"Idioma"},
    {"hotkeys.title", u"Atajos de teclado"},
    {"hotkeys.action.toggleOverlay", u"Mostrar/Ocultar ventana"},
    {"common.saved", u"Guardado"},
    {"common.reset", u"Restablecer"},
    {"overlay.account", u"Cuenta"},
    {"overlay.prompt", u"Instrucciones"},
    {"overlay.prompt.sources", u"Fuentes"},
    {"overlay.prompt.collapse", u"Contraer"},
    {"overlay.prompt.open", u"Abrir"},
    {"overlay.additional.placeholder", u"Aclaración / preguntas adicionales…"},
    {"overlay.history", u"Historial"},
    {"overlay.dictation", u"Dictado"},
    {"window.voiceSettings", u"Voz"},
    {"window.hotkeys", u"Atajos de teclado"},
    {"window.profile", u"Perfil"},
    {"answer.size.smaller", u"Más pequeño"},
    {"answer.size.larger", u"Más grande"},
    {"tts.rate", u"Velocidad"},
    {"tts.volume", u"Volumen"},
    {"history.mode.dictation", u"Dictado"},
    {"history.mode.transcript", u"Conversación completa"},
    {"profile.signedIn", u"Sesión iniciada"},
    {"profile.notSignedIn", u"Sesión cerrada"},
    {"settings.model", u"Modelo"},
    {"hotkeys.recording.record", u"Grabar"},
    {"hotkeys.action.smartCapture", u"Captura de pantalla inteligente"},
    {"hotkeys.action.getAnswer", u"Obtener pista"},
    {"hotkeys.action.dictationToggle", u"Dictado"},
};
static_assert(hasUniqueKeys(kSpanish));

}  // namespace

TranslationTable spanishTable() {
    return kSpanish;
}

}  // namespace tarvex::translations
