#include "state_snapshot.h"

#include "app/preferences/hotkey_settings_store.h"
#include "app/preferences/tts_service.h"
#include "app/preferences/tts_settings_store.h"
#include "app/preferences/voice_settings_store.h"
#include "app/server_link/auth_token_store.h"
#include "app/session/conversation_history.h"
#include "app/session/interview_view_model.h"
#include "app/windowing/main_window_calls.h"
#include "app/windowing/state_keys.h"

namespace tarvex {

namespace {

using Json = nlohmann::ordered_json;
namespace k = state_keys;

std::string utf8(const QString& s) {
    return s.toStdString();
}

Json optionalText(const std::optional<QString>& text) {
    if (!text) return nullptr;
    return utf8(*text);
}

Json lastApplied(const VoiceSettingsStore* store, const QString& mode) {
    if (!store) return nullptr;
    const auto record = store->readLastApplied(mode);
    if (!record) return nullptr;
    return record->toJson();
}

Json voiceList(const TtsVoiceList& voices) {
    Json list = Json::array();
    for (const TtsVoice& voice : voices) {
        Json entry = Json::object();
        for (auto it = voice.begin(); it != voice.end(); ++it) entry[utf8(it.key())] = utf8(*it);
        list.push_back(std::move(entry));
    }
    return list;
}

}  // namespace

Json StateSnapshotEncoder::buildWithoutVoices(const StateSources& s) {
    Json out = Json::object();
    const InterviewViewModel* m = s.model;
    if (!m) return out;
    out[k::kIsSignedIn] = s.tokens && s.tokens->isSignedIn();
    out[k::kAppMode] = utf8(appModeName(m->appMode()));
    out[k::kIsInterviewActive] = m->isInterviewActive();
    out[k::kIsWhisperDictationActive] = m->isWhisperDictationActive();
    out[k::kIsAnswerLoading] = m->isAnswerLoading();
    out[k::kStatusMessage] = utf8(m->statusMessage());
    out[k::kErrorMessage] = optionalText(m->errorMessage());
    out[k::kSelectedLanguage] = utf8(m->selectedLanguage());
    out[k::kSelectedModel] = utf8(m->selectedModel());
    out[k::kSelectedSttModel] = utf8(m->selectedSTTModel());
    out[k::kCustomPrompt] = utf8(m->customPrompt());
    out[k::kSystemAudioEnabled] = m->systemAudioEnabled();
    out[k::kIsSystemAudioActive] = m->isSystemAudioActive();
    out[k::kAdditionalQuestionText] = utf8(m->additionalQuestionText());
    out[k::kTranscriptText] = utf8(m->transcriptText());
    out[k::kCurrentQuestion] = utf8(m->currentQuestion());
    out[k::kCurrentAnswer] = utf8(m->currentAnswer());
    out[k::kLastAnswerModelUsed] = utf8(m->lastAnswerModelUsed());
    out[k::kAnsweredBy] = utf8(m->answeredBy());
    out[k::kLastDictationText] = utf8(m->lastDictationText());
    Json voice = Json::object();
    voice[k::kVoiceInterview] = m->interviewVoiceSettings().toJson();
    voice[k::kVoiceDictation] = m->dictationVoiceSettings().toJson();
    voice[k::kVoiceLastAppliedInterview] =
        lastApplied(s.voiceSettings, VoiceSettingsSnapshot::kInterviewMode);
    voice[k::kVoiceLastAppliedDictation] =
        lastApplied(s.voiceSettings, VoiceSettingsSnapshot::kDictationMode);
    out[k::kVoiceSettings] = std::move(voice);
    out[k::kHotkeys] = s.hotkeys ? jsonFromValue(Value(s.hotkeys->snapshot())) : Json::object();
    Json sources = Json::object();
    sources[k::kResumeFileName] = utf8(m->resumeFileName());
    sources[k::kResumeChars] = m->resumeText().size();
    sources[k::kJobUrl] = utf8(m->jobUrl());
    sources[k::kJobChars] = m->jobText().size();
    sources[k::kSourcesBusy] = m->attachmentBusy();
    sources[k::kSourcesStatus] = utf8(m->attachmentStatus());
    sources[k::kSourcesError] = optionalText(m->attachmentError());
    out[k::kPromptSources] = std::move(sources);
    out[k::kTts] = s.ttsSettings ? s.ttsSettings->readSnapshot().toJson() : Json::object();
    Json kept = Json::array();
    if (s.conversations)
        for (const ConversationSummary& summary : s.conversations->store().list())
            kept.push_back(summary.toJson());
    out[k::kKeepConversations] = !s.conversations || s.conversations->keeping();
    out[k::kConversations] = std::move(kept);
    out[k::kConversationsSetAside] =
        utf8(s.conversations ? s.conversations->store().setAsideFile() : QString());
    return out;
}

const std::string& StateSnapshotEncoder::voicesJson(const TtsService* tts) {
    if (!tts) {
        static const std::string empty = "[]";
        return empty;
    }
    if (!voicesCached_ || voicesRevision_ != tts->voicesRevision()) {
        voicesJson_ =
            voiceList(tts->ttsVoices()).dump(-1, ' ', false, Json::error_handler_t::replace);
        voicesRevision_ = tts->voicesRevision();
        voicesCached_ = true;
    }
    return voicesJson_;
}

Json StateSnapshotEncoder::build(const StateSources& sources) {
    Json out = buildWithoutVoices(sources);
    if (!sources.model) return out;
    out[k::kTtsVoices] = sources.tts ? voiceList(sources.tts->ttsVoices()) : Json::array();
    return out;
}

QString StateSnapshotEncoder::encode(const StateSources& sources, Voices included) {
    const Json head = buildWithoutVoices(sources);
    std::string text = head.dump(-1, ' ', false, Json::error_handler_t::replace);
    if (!sources.model || included == Voices::left_out) return QString::fromStdString(text);
    // The voice list is the last key: replace the closing brace by it.
    const std::string& voices = voicesJson(sources.tts);
    text.pop_back();
    text.reserve(text.size() + voices.size() + 16);
    text += ",\"";
    text += k::kTtsVoices;
    text += "\":";
    text += voices;
    text += '}';
    return QString::fromStdString(text);
}

}  // namespace tarvex
