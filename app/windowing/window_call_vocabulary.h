#pragma once

#include "app/platform/channels/value.h"

#include <QString>

#include <optional>

// The named calls windows exchange through the multi-window facility, their result codes and the
// two argument coercions both sides rely on. Nothing outside this header spells a method name.
namespace tarvex::calls {

// ---- received by the main window ------------------------------------------------------------
inline constexpr char kGetState[] = "tarvex.get_state";
inline constexpr char kSetAppMode[] = "tarvex.set_app_mode";
inline constexpr char kSetLanguage[] = "tarvex.set_language";
inline constexpr char kSetModel[] = "tarvex.set_model";
inline constexpr char kSetSttModel[] = "tarvex.set_stt_model";
inline constexpr char kSetSystemAudioEnabled[] = "tarvex.set_system_audio_enabled";
inline constexpr char kOpenVoiceSettings[] = "tarvex.open_voice_settings";
inline constexpr char kOpenHotkeysSettings[] = "tarvex.open_hotkeys_settings";
inline constexpr char kOpenTtsSettings[] = "tarvex.open_tts_settings";
inline constexpr char kCloseTtsSettings[] = "tarvex.close_tts_settings";
inline constexpr char kPermissionsMicrophone[] = "tarvex.permissions.microphone";
inline constexpr char kPermissionsScreenRecording[] = "tarvex.permissions.screen_recording";
inline constexpr char kPermissionsAccessibility[] = "tarvex.permissions.accessibility";
inline constexpr char kTtsRefreshVoices[] = "tarvex.tts.refresh_voices";
inline constexpr char kTtsSetEnabled[] = "tarvex.tts.set_enabled";
inline constexpr char kTtsSetGender[] = "tarvex.tts.set_gender";
inline constexpr char kTtsSetVoice[] = "tarvex.tts.set_voice";
inline constexpr char kTtsSetRate[] = "tarvex.tts.set_rate";
inline constexpr char kTtsSetVolume[] = "tarvex.tts.set_volume";
inline constexpr char kTtsStop[] = "tarvex.tts.stop";
inline constexpr char kAttachResumePdfPath[] = "tarvex.prompt_sources.attach_resume_pdf_path";
inline constexpr char kAttachResumePdfBytes[] = "tarvex.prompt_sources.attach_resume_pdf_bytes";
inline constexpr char kClearResume[] = "tarvex.prompt_sources.clear_resume";
inline constexpr char kAttachJobUrl[] = "tarvex.prompt_sources.attach_job_url";
inline constexpr char kClearJob[] = "tarvex.prompt_sources.clear_job";
inline constexpr char kSubwindowMoved[] = "tarvex.subwindow.moved";
inline constexpr char kSubwindowHidden[] = "tarvex.subwindow.hidden";
inline constexpr char kVoiceApply[] = "tarvex.voice.apply";
inline constexpr char kAuthOpenLogin[] = "tarvex.auth.open_login";
inline constexpr char kAuthSignOut[] = "tarvex.auth.sign_out";
inline constexpr char kUiLanguageSet[] = "tarvex.ui_language.set";  // also sent to subwindows
inline constexpr char kHotkeysSet[] = "tarvex.hotkeys.set";
inline constexpr char kHotkeysReset[] = "tarvex.hotkeys.reset";
// Kept conversations: open (its id; the reply is the whole conversation, or kNotFound), delete
// (its id), delete all, and whether to keep them (a bool).
inline constexpr char kConversationsOpen[] = "tarvex.conversations.open";
inline constexpr char kConversationsDelete[] = "tarvex.conversations.delete";
inline constexpr char kConversationsDeleteAll[] = "tarvex.conversations.delete_all";
inline constexpr char kConversationsSetKeeping[] = "tarvex.conversations.set_keeping";

// ---- received by a subwindow -----------------------------------------------------------------
inline constexpr char kUpdate[] = "tarvex.update";
inline constexpr char kWindowSetTitle[] = "tarvex.window.set_title";
inline constexpr char kWindowFocus[] = "tarvex.window.focus";
inline constexpr char kWindowPrepareShowAnimation[] = "tarvex.window.prepare_show_animation";
inline constexpr char kWindowPlayShowAnimation[] = "tarvex.window.play_show_animation";
inline constexpr char kWindowClose[] = "tarvex.window.close";
inline constexpr char kWindowSetPosition[] = "tarvex.window.set_position";

// ---- result codes ----------------------------------------------------------------------------
inline constexpr char kOk[] = "ok";
inline constexpr char kBadArgs[] = "bad_args";
inline constexpr char kBadBytes[] = "bad_bytes";
inline constexpr char kBadBinding[] = "bad_binding";
inline constexpr char kNeedModifier[] = "need_modifier";
inline constexpr char kReserved[] = "reserved";
inline constexpr char kDuplicate[] = "duplicate";
inline constexpr char kNotFound[] = "not_found";

// A text argument: nothing is the empty text, anything else its text form.
QString textArgument(const Value& argument);
// A boolean argument: true, or the text "true", is true; everything else is false.
bool boolArgument(const Value& argument);
// A number argument: a number as it is, anything else its text form read as a double; nothing
// when that text is not a number.
std::optional<double> numberArgument(const Value& argument);

}  // namespace tarvex::calls
