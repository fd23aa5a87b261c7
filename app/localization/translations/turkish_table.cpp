#include "app/localization/translations/language_tables.h"

namespace tarvex::translations {

namespace {

// Partial: every key left out falls back to English.
constexpr TranslationEntry kTurkish[] = {
    {"app.title", u"Tarvex"},
    {"common.save", u"Kaydet"},
    {"common.cancel", u"İptal"},
    {"overlay.close", u"Kapat"},
    {"overlay.settings", u"Ayarlar"},
    {"overlay.signIn", u"Giriş yap"},
    {"overlay.primary.startInterview", u"Mülakatı başlat"},
    {"overlay.primary.stop", u"Durdur"},
    {"overlay.primary.startDictation", u"Dikteyi başlat"},
    {"overlay.primary.stopDictation", u"Dikteyi durdur"},
    {"overlay.copy", u"Kopyala"},
    {"overlay.speaker.interviewer", u"Mülakatçı"},
    {"overlay.speaker.you", u"Sen"},
    {"overlay.answer.get", u"İpucu al"},
    {"window.settings", u"Ayarlar"},
    {"window.history", u"Geçmiş"},
    {"window.answer", u"İpucu"},
    {"answer.title", u"İPUCU"},
    {"answer.generating", u"Hazırlanıyor…"},
    {"answer.copy", u"Kopyala"},
    {"tts.enable", u"Yanıtı sesli oku"},
    {"profile.signOut", u"Çıkış yap"},
    {"profile.signIn", u"Giriş yap"},
    {"settings.mode", u"Mod"},
    {"settings.mode.interview", u"Mülakat"},
    {"settings.mode.dictation", u"Dikte"},
    {"settings.language", u"Dil"},
    {"hotkeys.title", u"Kısayol tuşları"},
    {"hotkeys.action.toggleOverlay", u"Pencereyi göster/gizle"},
};
static_assert(hasUniqueKeys(kTurkish));

}  // namespace

TranslationTable turkishTable() {
    return kTurkish;
}

}  // namespace tarvex::translations
