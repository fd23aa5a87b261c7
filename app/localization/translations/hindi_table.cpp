#include "app/localization/translations/language_tables.h"

namespace tarvex::translations {

namespace {

// Partial: every key left out falls back to English.
constexpr TranslationEntry kHindi[] = {
    {"app.title", u"Tarvex"},
    {"common.save", u"सहेजें"},
    {"common.cancel", u"रद्द करें"},
    {"overlay.close", u"बंद करें"},
    {"overlay.settings", u"सेटिंग्स"},
    {"overlay.signIn", u"साइन इन करें"},
    {"overlay.primary.startInterview", u"इंटरव्यू शुरू करें"},
    {"overlay.primary.stop", u"रोकें"},
    {"overlay.primary.startDictation", u"डिक्टेशन शुरू करें"},
    {"overlay.primary.stopDictation", u"डिक्टेशन रोकें"},
    {"overlay.copy", u"कॉपी करें"},
    {"overlay.speaker.interviewer", u"इंटरव्यूअर"},
    {"overlay.speaker.you", u"आप"},
    {"overlay.answer.get", u"संकेत पाएँ"},
    {"window.settings", u"सेटिंग्स"},
    {"window.history", u"इतिहास"},
    {"window.answer", u"संकेत"},
    {"answer.title", u"संकेत"},
    {"answer.generating", u"तैयार हो रहा है…"},
    {"answer.copy", u"कॉपी करें"},
    {"tts.enable", u"उत्तर पढ़कर सुनाएँ"},
    {"profile.signOut", u"साइन आउट करें"},
    {"profile.signIn", u"साइन इन करें"},
    {"settings.mode", u"मोड"},
    {"settings.mode.interview", u"इंटरव्यू"},
    {"settings.mode.dictation", u"डिक्टेशन"},
    {"settings.language", u"भाषा"},
    {"hotkeys.title", u"हॉटकी"},
    {"hotkeys.action.toggleOverlay", u"विंडो दिखाएँ/छिपाएँ"},
};
static_assert(hasUniqueKeys(kHindi));

}  // namespace

TranslationTable hindiTable() {
    return kHindi;
}

}  // namespace tarvex::translations
