#include "app/localization/translations/language_tables.h"

namespace tarvex::translations {

namespace {

// Partial: every key left out falls back to English.
constexpr TranslationEntry kThai[] = {
    {"app.title", u"Tarvex"},
    {"common.save", u"บันทึก"},
    {"common.cancel", u"ยกเลิก"},
    {"overlay.close", u"ปิด"},
    {"overlay.settings", u"การตั้งค่า"},
    {"overlay.signIn", u"เข้าสู่ระบบ"},
    {"overlay.primary.startInterview", u"เริ่มสัมภาษณ์"},
    {"overlay.primary.stop", u"หยุด"},
    {"overlay.primary.startDictation", u"เริ่มการพิมพ์ด้วยเสียง"},
    {"overlay.primary.stopDictation", u"หยุดการพิมพ์ด้วยเสียง"},
    {"overlay.copy", u"คัดลอก"},
    {"overlay.speaker.interviewer", u"ผู้สัมภาษณ์"},
    {"overlay.speaker.you", u"คุณ"},
    {"overlay.answer.get", u"รับคำใบ้"},
    {"window.settings", u"การตั้งค่า"},
    {"window.history", u"ประวัติ"},
    {"window.answer", u"คำใบ้"},
    {"answer.title", u"คำใบ้"},
    {"answer.generating", u"กำลังเตรียม…"},
    {"answer.copy", u"คัดลอก"},
    {"tts.enable", u"อ่านคำตอบออกเสียง"},
    {"profile.signOut", u"ออกจากระบบ"},
    {"profile.signIn", u"เข้าสู่ระบบ"},
    {"settings.mode", u"โหมด"},
    {"settings.mode.interview", u"สัมภาษณ์"},
    {"settings.mode.dictation", u"พิมพ์ด้วยเสียง"},
    {"settings.language", u"ภาษา"},
    {"hotkeys.title", u"ปุ่มลัด"},
    {"hotkeys.action.toggleOverlay", u"แสดง/ซ่อนหน้าต่าง"},
};
static_assert(hasUniqueKeys(kThai));

}  // namespace

TranslationTable thaiTable() {
    return kThai;
}

}  // namespace tarvex::translations
