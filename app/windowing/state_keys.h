#pragma once

// The members of the state snapshot, spelled once for the encoder that writes them and the view
// the screens read them through. The members of the speech output settings and of a hotkey binding
// are their records' own.

#include "app/preferences/hotkey_settings_store.h"
#include "app/preferences/tts_settings_snapshot.h"

namespace tarvex::state_keys {

inline constexpr char kIsSignedIn[] = "isSignedIn";
inline constexpr char kAppMode[] = "appMode";
inline constexpr char kIsInterviewActive[] = "isInterviewActive";
inline constexpr char kIsWhisperDictationActive[] = "isWhisperDictationActive";
inline constexpr char kIsAnswerLoading[] = "isAnswerLoading";
inline constexpr char kStatusMessage[] = "statusMessage";
inline constexpr char kErrorMessage[] = "errorMessage";
inline constexpr char kSelectedLanguage[] = "selectedLanguage";
inline constexpr char kSelectedModel[] = "selectedModel";
inline constexpr char kSelectedSttModel[] = "selectedSTTModel";
inline constexpr char kCustomPrompt[] = "customPrompt";
inline constexpr char kSystemAudioEnabled[] = "systemAudioEnabled";
inline constexpr char kIsSystemAudioActive[] = "isSystemAudioActive";
inline constexpr char kAdditionalQuestionText[] = "additionalQuestionText";
inline constexpr char kTranscriptText[] = "transcriptText";
inline constexpr char kCurrentQuestion[] = "currentQuestion";
inline constexpr char kCurrentAnswer[] = "currentAnswer";
inline constexpr char kLastAnswerModelUsed[] = "lastAnswerModelUsed";
inline constexpr char kAnsweredBy[] = "answeredBy";
inline constexpr char kLastDictationText[] = "lastDictationText";

// An object: the active voice settings of both modes and the last ones applied in each.
inline constexpr char kVoiceSettings[] = "voiceSettings";
inline constexpr char kVoiceInterview[] = "interview";
inline constexpr char kVoiceDictation[] = "dictation";
inline constexpr char kVoiceLastAppliedInterview[] = "lastAppliedInterview";
inline constexpr char kVoiceLastAppliedDictation[] = "lastAppliedDictation";

// An object: action name -> the binding, whose shown text is under kHotkeyDisplay.
inline constexpr char kHotkeys[] = "hotkeys";
inline constexpr const auto& kHotkeyDisplay = kHotkeyDisplayKey;

// An object: the résumé and job posting the prompt is built from.
inline constexpr char kPromptSources[] = "promptSources";
inline constexpr char kResumeFileName[] = "resumeFileName";
inline constexpr char kResumeChars[] = "resumeChars";
inline constexpr char kJobUrl[] = "jobUrl";
inline constexpr char kJobChars[] = "jobChars";
inline constexpr char kSourcesBusy[] = "isBusy";
inline constexpr char kSourcesStatus[] = "status";
inline constexpr char kSourcesError[] = "error";

// An object: the speech output settings.
inline constexpr char kTts[] = "tts";
inline constexpr const auto& kTtsEnabled = tts_keys::kEnabled;
inline constexpr const auto& kTtsGender = tts_keys::kGender;
inline constexpr const auto& kTtsMaleVoiceId = tts_keys::kMaleVoiceId;
inline constexpr const auto& kTtsFemaleVoiceId = tts_keys::kFemaleVoiceId;
inline constexpr const auto& kTtsRate = tts_keys::kRate;
inline constexpr const auto& kTtsVolume = tts_keys::kVolume;

// Whether stopped interviews are kept; the kept ones, newest first, as summaries (their members
// are the record's own); the damaged file of kept conversations that was put aside, "" when none.
inline constexpr char kKeepConversations[] = "keepConversations";
inline constexpr char kConversations[] = "conversations";
inline constexpr char kConversationsSetAside[] = "conversationsSetAside";

// An array of the synthesiser's voices, each an object of texts; always the last member.
inline constexpr char kTtsVoices[] = "ttsVoices";

}  // namespace tarvex::state_keys
