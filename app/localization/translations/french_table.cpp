#include "app/localization/translations/language_tables.h"

namespace tarvex::translations {

namespace {

// Partial: every key left out falls back to English.
constexpr TranslationEntry kFrench[] = {
    {"app.title", u"Tarvex"},
    {"common.save", u"Enregistrer"},
    {"common.cancel", u"Annuler"},
    {"overlay.close", u"Fermer"},
    {"overlay.settings", u"Paramètres"},
    {"overlay.signIn", u"Se connecter"},
    {"overlay.primary.startInterview", u"Démarrer l’entretien"},
    {"overlay.primary.stop", u"Arrêter"},
    {"overlay.primary.startDictation", u"Démarrer la dictée"},
    {"overlay.primary.stopDictation", u"Arrêter la dictée"},
    {"overlay.copy", u"Copier"},
    {"overlay.speaker.interviewer", u"Intervieweur"},
    {"overlay.speaker.you", u"Vous"},
    {"overlay.answer.get", u"Obtenir un indice"},
    {"window.settings", u"Paramètres"},
    {"window.history", u"Historique"},
    {"window.answer", u"Indice"},
    {"answer.title", u"INDICE"},
    {"answer.generating", u"Préparation…"},
    {"answer.copy", u"Copier"},
    {"tts.enable", u"Lire la réponse à voix haute"},
    {"profile.signOut", u"Se déconnecter"},
    {"profile.signIn", u"Se connecter"},
    {"settings.mode", u"Mode"},
    {"settings.mode.interview", u"Entretien"},
    {"settings.mode.dictation", u"Dictée"},
    {"settings.language", u"Langue"},
    {"hotkeys.title", u"Raccourcis clavier"},
    {"hotkeys.action.toggleOverlay", u"Afficher/Masquer la fenêtre"},
    {"common.saved", u"Enregistré"},
    {"common.reset", u"Réinitialiser"},
    {"overlay.account", u"Compte"},
    {"overlay.prompt", u"Consigne"},
    {"overlay.prompt.sources", u"Sources"},
    {"overlay.prompt.collapse", u"Réduire"},
    {"overlay.prompt.open", u"Ouvrir"},
    {"overlay.additional.placeholder", u"Précision / questions supplémentaires…"},
    {"overlay.history", u"Historique"},
    {"overlay.dictation", u"Dictée"},
    {"window.voiceSettings", u"Voix"},
    {"window.hotkeys", u"Raccourcis clavier"},
    {"window.profile", u"Profil"},
    {"answer.size.smaller", u"Plus petit"},
    {"answer.size.larger", u"Plus grand"},
    {"tts.rate", u"Vitesse"},
    {"tts.volume", u"Volume"},
    {"history.mode.dictation", u"Dictée"},
    {"history.mode.transcript", u"Conversation complète"},
    {"profile.signedIn", u"Connecté"},
    {"profile.notSignedIn", u"Déconnecté"},
    {"settings.model", u"Modèle"},
    {"hotkeys.recording.record", u"Enregistrer"},
    {"hotkeys.action.smartCapture", u"Capture d’écran intelligente"},
    {"hotkeys.action.getAnswer", u"Obtenir un indice"},
    {"hotkeys.action.dictationToggle", u"Dictée"},
};
static_assert(hasUniqueKeys(kFrench));

}  // namespace

TranslationTable frenchTable() {
    return kFrench;
}

}  // namespace tarvex::translations
