#include "app/localization/translations/language_tables.h"

namespace tarvex::translations {

namespace {

// Partial: every key left out falls back to English.
constexpr TranslationEntry kVietnamese[] = {
    {"app.title", u"Tarvex"},
    {"common.save", u"Lưu"},
    {"common.cancel", u"Hủy"},
    {"overlay.close", u"Đóng"},
    {"overlay.settings", u"Cài đặt"},
    {"overlay.signIn", u"Đăng nhập"},
    {"overlay.primary.startInterview", u"Bắt đầu phỏng vấn"},
    {"overlay.primary.stop", u"Dừng"},
    {"overlay.primary.startDictation", u"Bắt đầu đọc chính tả"},
    {"overlay.primary.stopDictation", u"Dừng đọc chính tả"},
    {"overlay.copy", u"Sao chép"},
    {"overlay.speaker.interviewer", u"Người phỏng vấn"},
    {"overlay.speaker.you", u"Bạn"},
    {"overlay.answer.get", u"Nhận gợi ý"},
    {"window.settings", u"Cài đặt"},
    {"window.history", u"Lịch sử"},
    {"window.answer", u"Gợi ý"},
    {"answer.title", u"GỢI Ý"},
    {"answer.generating", u"Đang chuẩn bị…"},
    {"answer.copy", u"Sao chép"},
    {"tts.enable", u"Đọc to câu trả lời"},
    {"profile.signOut", u"Đăng xuất"},
    {"profile.signIn", u"Đăng nhập"},
    {"settings.mode", u"Chế độ"},
    {"settings.mode.interview", u"Phỏng vấn"},
    {"settings.mode.dictation", u"Đọc chính tả"},
    {"settings.language", u"Ngôn ngữ"},
    {"hotkeys.title", u"Phím tắt"},
    {"hotkeys.action.toggleOverlay", u"Hiện/Ẩn cửa sổ"},
};
static_assert(hasUniqueKeys(kVietnamese));

}  // namespace

TranslationTable vietnameseTable() {
    return kVietnamese;
}

}  // namespace tarvex::translations
