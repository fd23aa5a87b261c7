#include "app/localization/translations/language_tables.h"

namespace tarvex::translations {

namespace {

// Partial: every key left out falls back to English.
constexpr TranslationEntry kArabic[] = {
    {"app.title", u"Tarvex"},
    {"common.save", u"حفظ"},
    {"common.cancel", u"إلغاء"},
    {"overlay.close", u"إغلاق"},
    {"overlay.settings", u"الإعدادات"},
    {"overlay.signIn", u"تسجيل الدخول"},
    {"overlay.primary.startInterview", u"بدء المقابلة"},
    {"overlay.primary.stop", u"إيقاف"},
    {"overlay.primary.startDictation", u"بدء الإملاء"},
    {"overlay.primary.stopDictation", u"إيقاف الإملاء"},
    {"overlay.copy", u"نسخ"},
    {"overlay.speaker.interviewer", u"المحاور"},
    {"overlay.speaker.you", u"أنت"},
    {"overlay.answer.get", u"الحصول على تلميح"},
    {"window.settings", u"الإعدادات"},
    {"window.history", u"السجل"},
    {"window.answer", u"تلميح"},
    {"answer.title", u"تلميح"},
    {"answer.generating", u"جارٍ التحضير…"},
    {"answer.copy", u"نسخ"},
    {"tts.enable", u"قراءة الإجابة بصوت عالٍ"},
    {"profile.signOut", u"تسجيل الخروج"},
    {"profile.signIn", u"تسجيل الدخول"},
    {"settings.mode", u"الوضع"},
    {"settings.mode.interview", u"مقابلة"},
    {"settings.mode.dictation", u"إملاء"},
    {"settings.language", u"اللغة"},
    {"hotkeys.title", u"اختصارات لوحة المفاتيح"},
    {"hotkeys.action.toggleOverlay", u"إظهار/إخفاء النافذة"},
};
static_assert(hasUniqueKeys(kArabic));

}  // namespace

TranslationTable arabicTable() {
    return kArabic;
}

}  // namespace tarvex::translations
