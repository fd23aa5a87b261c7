#include "app/localization/translations/language_tables.h"

namespace tarvex::translations {

namespace {

// Partial: every key left out falls back to English.
constexpr TranslationEntry kIndonesian[] = {
    {"app.title", u"Tarvex"},
    {"common.save", u"Simpan"},
    {"common.cancel", u"Batal"},
    {"overlay.close", u"Tutup"},
    {"overlay.settings", u"Pengaturan"},
    {"overlay.signIn", u"Masuk"},
    {"overlay.primary.startInterview", u"Mulai wawancara"},
    {"overlay.primary.stop", u"Hentikan"},
    {"overlay.primary.startDictation", u"Mulai dikte"},
    {"overlay.primary.stopDictation", u"Hentikan dikte"},
    {"overlay.copy", u"Salin"},
    {"overlay.speaker.interviewer", u"Pewawancara"},
    {"overlay.speaker.you", u"Anda"},
    {"overlay.answer.get", u"Dapatkan petunjuk"},
    {"window.settings", u"Pengaturan"},
    {"window.history", u"Riwayat"},
    {"window.answer", u"Petunjuk"},
    {"answer.title", u"PETUNJUK"},
    {"answer.generating", u"Menyiapkan…"},
    {"answer.copy", u"Salin"},
    {"tts.enable", u"Bacakan jawaban"},
    {"profile.signOut", u"Keluar"},
    {"profile.signIn", u"Masuk"},
    {"settings.mode", u"Mode"},
    {"settings.mode.interview", u"Wawancara"},
    {"settings.mode.dictation", u"Dikte"},
    {"settings.language", u"Bahasa"},
    {"hotkeys.title", u"Tombol pintas"},
    {"hotkeys.action.toggleOverlay", u"Tampilkan/Sembunyikan jendela"},
};
static_assert(hasUniqueKeys(kIndonesian));

}  // namespace

TranslationTable indonesianTable() {
    return kIndonesian;
}

}  // namespace tarvex::translations
