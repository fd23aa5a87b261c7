#include "app/localization/translations/language_tables.h"

namespace tarvex::translations {

namespace {

// Partial: every key left out falls back to English.
constexpr TranslationEntry kKorean[] = {
    {"app.title", u"Tarvex"},
    {"common.save", u"저장"},
    {"common.cancel", u"취소"},
    {"overlay.close", u"닫기"},
    {"overlay.settings", u"설정"},
    {"overlay.signIn", u"로그인"},
    {"overlay.primary.startInterview", u"면접 시작"},
    {"overlay.primary.stop", u"중지"},
    {"overlay.primary.startDictation", u"받아쓰기 시작"},
    {"overlay.primary.stopDictation", u"받아쓰기 중지"},
    {"overlay.copy", u"복사"},
    {"overlay.speaker.interviewer", u"면접관"},
    {"overlay.speaker.you", u"나"},
    {"overlay.answer.get", u"힌트 받기"},
    {"window.settings", u"설정"},
    {"window.history", u"기록"},
    {"window.answer", u"힌트"},
    {"answer.title", u"힌트"},
    {"answer.generating", u"준비 중…"},
    {"answer.copy", u"복사"},
    {"tts.enable", u"답변 읽어 주기"},
    {"profile.signOut", u"로그아웃"},
    {"profile.signIn", u"로그인"},
    {"settings.mode", u"모드"},
    {"settings.mode.interview", u"면접"},
    {"settings.mode.dictation", u"받아쓰기"},
    {"settings.language", u"언어"},
    {"hotkeys.title", u"단축키"},
    {"hotkeys.action.toggleOverlay", u"오버레이 표시/숨기기"},
};
static_assert(hasUniqueKeys(kKorean));

}  // namespace

TranslationTable koreanTable() {
    return kKorean;
}

}  // namespace tarvex::translations
