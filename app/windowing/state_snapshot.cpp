#include "state_snapshot.h"

#include "app/preferences/hotkey_settings_store.h"
#include "app/preferences/tts_service.h"
#include "app/preferences/tts_settings_store.h"
#include "app/preferences/voice_settings_store.h"
#include "app/server_link/auth_token_store.h"
#include "app/session/interview_view_model.h"
#include "app/windowing/main_window_calls.h"

namespace tarvex {

namespace {

using Json = nlohmann::ordered_json;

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
    out["isSignedIn"] = s.tokens && s.tokens->isSignedIn();
    out["appMode"] = utf8(appModeName(m->appMode()));
    out["isInterviewActive"] = m->isInterviewActive();
    out["isWhisperDictationActive"] = m->isWhisperDictationActive();
    out["isAnswerLoading"] = m->isAnswerLoading();
    out["statusMessage"] = utf8(m->statusMessage());
    out["errorMessage"] = optionalText(m->errorMessage());
    out["selectedLanguage"] = utf8(m->selectedLanguage());
    out["selectedModel"] = utf8(m->selectedModel());
    out["selectedSTTModel"] = utf8(m->selectedSTTModel());
    out["customPrompt"] = utf8(m->customPrompt());
    out["systemAudioEnabled"] = m->systemAudioEnabled();
    out["isSystemAudioActive"] = m->isSystemAudioActive();
    out["additionalQuestionText"] = utf8(m->additionalQuestionText());
    out["transcriptText"] = utf8(m->transcriptText());
    out["currentQuestion"] = utf8(m->currentQuestion());
    out["currentAnswer"] = utf8(m->currentAnswer());
    out["lastAnswerModelUsed"] = utf8(m->lastAnswerModelUsed());
    out["lastDictationText"] = utf8(m->lastDictationText());
    Json voice = Json::object();
    voice["interview"] = m->interviewVoiceSettings().toJson();
    voice["dictation"] = m->dictationVoiceSettings().toJson();
    voice["lastAppliedInterview"] =
        lastApplied(s.voiceSettings, VoiceSettingsSnapshot::kInterviewMode);
    voice["lastAppliedDictation"] =
        lastApplied(s.voiceSettings, VoiceSettingsSnapshot::kDictationMode);
    out["voiceSettings"] = std::move(voice);
    out["hotkeys"] = s.hotkeys ? jsonFromValue(Value(s.hotkeys->snapshot())) : Json::object();
    Json sources = Json::object();
    sources["resumeFileName"] = utf8(m->resumeFileName());
    sources["resumeChars"] = m->resumeText().size();
    sources["jobUrl"] = utf8(m->jobUrl());
    sources["jobChars"] = m->jobText().size();
    sources["isBusy"] = m->attachmentBusy();
    sources["status"] = utf8(m->attachmentStatus());
    sources["error"] = optionalText(m->attachmentError());
    out["promptSources"] = std::move(sources);
    out["tts"] = s.ttsSettings ? s.ttsSettings->readSnapshot().toJson() : Json::object();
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
    out["ttsVoices"] = sources.tts ? voiceList(sources.tts->ttsVoices()) : Json::array();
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
    text += ",\"ttsVoices\":";
    text += voices;
    text += '}';
    return QString::fromStdString(text);
}

}  // namespace tarvex
