#include "app/localization/translations/language_tables.h"

namespace tarvex::translations {

namespace {

// Partial: every key left out falls back to English.
constexpr TranslationEntry kJapanese[] = {
    {"app.title", u"Tarvex"},
    {"common.save", u"保存"},
    {"common.cancel", u"キャンセル"},
    {"overlay.close", u"閉じる"},
    {"overlay.settings", u"設定"},
    {"overlay.signIn", u"サインイン"},
    {"overlay.primary.startInterview", u"面接を開始"},
    {"overlay.primary.stop", u"停止"},
    {"overlay.primary.startDictation", u"音声入力を開始"},
    {"overlay.primary.stopDictation", u"音声入力を停止"},
    {"overlay.copy", u"コピー"},
    {"overlay.speaker.interviewer", u"面接官"},
    {"overlay.speaker.you", u"あなた"},
    {"overlay.answer.get", u"ヒントを取得"},
    {"window.settings", u"設定"},
    {"window.history", u"履歴"},
    {"window.answer", u"ヒント"},
    {"answer.title", u"ヒント"},
    {"answer.generating", u"準備中…"},
    {"answer.copy", u"コピー"},
    {"tts.enable", u"回答を読み上げる"},
    {"profile.signOut", u"サインアウト"},
    {"profile.signIn", u"サインイン"},
    {"settings.mode", u"モード"},
    {"settings.mode.interview", u"面接"},
    {"settings.mode.dictation", u"音声入力"},
    {"settings.language", u"言語"},
    {"hotkeys.title", u"ホットキー"},
    {"hotkeys.action.toggleOverlay", u"オーバーレイの表示/非表示"},
};
static_assert(hasUniqueKeys(kJapanese));

}  // namespace

TranslationTable japaneseTable() {
    return kJapanese;
}

}  // namespace tarvex::translations
