#include "app/localization/translations/language_tables.h"

namespace tarvex::translations {

namespace {

// Partial: every key left out falls back to English.
constexpr TranslationEntry kChinese[] = {
    {"app.title", u"Tarvex"},
    {"common.save", u"保存"},
    {"common.cancel", u"取消"},
    {"overlay.close", u"关闭"},
    {"overlay.settings", u"设置"},
    {"overlay.signIn", u"登录"},
    {"overlay.primary.startInterview", u"开始面试"},
    {"overlay.primary.stop", u"停止"},
    {"overlay.primary.startDictation", u"开始听写"},
    {"overlay.primary.stopDictation", u"停止听写"},
    {"overlay.copy", u"复制"},
    {"overlay.speaker.interviewer", u"面试官"},
    {"overlay.speaker.you", u"你"},
    {"overlay.answer.get", u"获取提示"},
    {"window.settings", u"设置"},
    {"window.history", u"历史记录"},
    {"window.answer", u"提示"},
    {"answer.title", u"提示"},
    {"answer.generating", u"正在准备…"},
    {"answer.copy", u"复制"},
    {"tts.enable", u"朗读回答"},
    {"profile.signOut", u"退出登录"},
    {"profile.signIn", u"登录"},
    {"settings.mode", u"模式"},
    {"settings.mode.interview", u"面试"},
    {"settings.mode.dictation", u"听写"},
    {"settings.language", u"语言"},
    {"hotkeys.title", u"快捷键"},
    {"hotkeys.action.toggleOverlay", u"显示/隐藏窗口"},
};
static_assert(hasUniqueKeys(kChinese));

}  // namespace

TranslationTable chineseTable() {
    return kChinese;
}

}  // namespace tarvex::translations
