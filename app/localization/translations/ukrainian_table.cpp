#include "app/localization/translations/language_tables.h"

namespace tarvex::translations {

namespace {

// Partial: every key left out falls back to English.
constexpr TranslationEntry kUkrainian[] = {
    {"app.title", u"Tarvex"},
    {"common.save", u"Зберегти"},
    {"common.cancel", u"Скасувати"},
    {"overlay.close", u"Закрити"},
    {"overlay.settings", u"Налаштування"},
    {"overlay.signIn", u"Увійти"},
    {"overlay.primary.startInterview", u"Почати співбесіду"},
    {"overlay.primary.stop", u"Зупинити"},
    {"overlay.primary.startDictation", u"Почати диктування"},
    {"overlay.primary.stopDictation", u"Зупинити диктування"},
    {"overlay.copy", u"Копіювати"},
    {"overlay.speaker.interviewer", u"Інтерв’юер"},
    {"overlay.speaker.you", u"Ви"},
    {"overlay.answer.get", u"Отримати підказку"},
    {"window.settings", u"Налаштування"},
    {"window.history", u"Історія"},
    {"window.answer", u"Підказка"},
    {"answer.title", u"ПІДКАЗКА"},
    {"answer.generating", u"Готую…"},
    {"answer.copy", u"Копіювати"},
    {"tts.enable", u"Озвучувати відповідь"},
    {"profile.signOut", u"Вийти"},
    {"profile.signIn", u"Увійти"},
    {"settings.mode", u"Режим"},
    {"settings.mode.interview", u"Співбесіда"},
    {"settings.mode.dictation", u"Диктування"},
    {"settings.language", u"Мова"},
    {"hotkeys.title", u"Гарячі клавіші"},
    {"hotkeys.action.toggleOverlay", u"Показати/Сховати вікно"},
    {"common.saved", u"Збережено"},
    {"common.reset", u"Скинути"},
    {"overlay.account", u"Обліковий запис"},
    {"overlay.prompt", u"Промпт"},
    {"overlay.prompt.sources", u"Джерела"},
    {"overlay.prompt.collapse", u"Згорнути"},
    {"overlay.prompt.open", u"Відкрити"},
    {"overlay.additional.placeholder", u"Уточнення / додаткові запитання…"},
    {"overlay.history", u"Історія"},
    {"overlay.dictation", u"Диктування"},
    {"window.voiceSettings", u"Голос"},
    {"window.hotkeys", u"Гарячі клавіші"},
    {"window.profile", u"Профіль"},
    {"answer.size.smaller", u"Менше"},
    {"answer.size.larger", u"Більше"},
    {"tts.rate", u"Швидкість"},
    {"tts.volume", u"Гучність"},
    {"history.mode.dictation", u"Диктування"},
    {"history.mode.transcript", u"Уся розмова"},
    {"profile.signedIn", u"Ви увійшли"},
    {"profile.notSignedIn", u"Ви не увійшли"},
    {"settings.model", u"Модель"},
    {"hotkeys.recording.record", u"Записати"},
    {"hotkeys.action.smartCapture", u"Захоплення області екрана"},
    {"hotkeys.action.getAnswer", u"Отримати підказку"},
    {"hotkeys.action.dictationToggle", u"Диктування"},
};
static_assert(hasUniqueKeys(kUkrainian));

}  // namespace

TranslationTable ukrainianTable() {
    return kUkrainian;
}

}  // namespace tarvex::translations
