#include "state_view.h"

#include "app/session/interview_view_model.h"
#include "app/windowing/state_keys.h"

#include <cmath>
#include <functional>

namespace tarvex {

namespace {

using Json = nlohmann::ordered_json;
namespace k = state_keys;

const Json* member(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

QString textMember(const Json& object, const char* key) {
    const Json* v = member(object, key);
    if (!v || !v->is_string()) return {};
    return QString::fromStdString(v->get<std::string>());
}

bool isTrue(const Json& object, const char* key) {
    const Json* v = member(object, key);
    return v && v->is_boolean() && v->get<bool>();
}

const Json& objectMember(const Json& object, const char* key) {
    static const Json empty = Json::object();
    const Json* v = member(object, key);
    return v && v->is_object() ? *v : empty;
}

// A whole number; a fraction is cut off.
qint64 countMember(const Json& object, const char* key) {
    const Json* v = member(object, key);
    if (!v) return 0;
    if (v->is_number_integer()) return v->get<qint64>();
    if (v->is_number_float()) {
        const double d = v->get<double>();
        return std::isfinite(d) ? qint64(std::trunc(d)) : 0;
    }
    return 0;
}

// Text of any member: a string as it is, null as nothing, anything else as its JSON.
QString anyText(const Json& value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (value.is_null()) return {};
    return QString::fromStdString(value.dump());
}

// A finite number, also from text.
std::optional<double> anyNumber(const Json& value) {
    if (value.is_number()) {
        const double v = value.get<double>();
        if (std::isfinite(v)) return v;
        return std::nullopt;
    }
    if (value.is_string()) {
        bool ok = false;
        const double v = QString::fromStdString(value.get<std::string>()).trimmed().toDouble(&ok);
        if (ok && std::isfinite(v)) return v;
    }
    return std::nullopt;
}

std::optional<VoiceSettingsSnapshot> voiceRecord(const Json& state, const char* key) {
    const Json* v = member(objectMember(state, k::kVoiceSettings), key);
    if (!v) return std::nullopt;
    return VoiceSettingsSnapshot::tryFromJson(*v);
}

const Json* voicesMember(const Json& state) {
    return member(state, k::kTtsVoices);
}

}  // namespace

StateView::StateView(nlohmann::ordered_json snapshot)
    : json_(snapshot.is_object() ? std::move(snapshot) : Json::object()) {}

bool StateView::isSignedIn() const {
    return isTrue(json_, k::kIsSignedIn);
}
QString StateView::appMode() const {
    return textMember(json_, k::kAppMode);
}
bool StateView::isDictationMode() const {
    return appMode() == appModeName(AppMode::whisper);
}
bool StateView::isInterviewActive() const {
    return isTrue(json_, k::kIsInterviewActive);
}
bool StateView::isWhisperDictationActive() const {
    return isTrue(json_, k::kIsWhisperDictationActive);
}
bool StateView::isAnswerLoading() const {
    return isTrue(json_, k::kIsAnswerLoading);
}
QString StateView::statusMessage() const {
    return textMember(json_, k::kStatusMessage);
}
QString StateView::selectedLanguage() const {
    return textMember(json_, k::kSelectedLanguage);
}
QString StateView::selectedModel() const {
    return textMember(json_, k::kSelectedModel);
}
std::optional<QString> StateView::selectedSttModel() const {
    const Json* v = member(json_, k::kSelectedSttModel);
    if (!v || !v->is_string()) return std::nullopt;
    return QString::fromStdString(v->get<std::string>());
}
bool StateView::systemAudioEnabled() const {
    return isTrue(json_, k::kSystemAudioEnabled);
}
bool StateView::isSystemAudioActive() const {
    return isTrue(json_, k::kIsSystemAudioActive);
}
QString StateView::transcriptText() const {
    return textMember(json_, k::kTranscriptText);
}
QString StateView::currentAnswer() const {
    return textMember(json_, k::kCurrentAnswer);
}
QString StateView::lastAnswerModelUsed() const {
    return textMember(json_, k::kLastAnswerModelUsed);
}
QString StateView::answeredBy() const {
    return textMember(json_, k::kAnsweredBy);
}
QString StateView::lastDictationText() const {
    return textMember(json_, k::kLastDictationText);
}

bool StateView::keepConversations() const {
    const Json* v = member(json_, k::kKeepConversations);
    return !v || !v->is_boolean() || v->get<bool>();
}
std::vector<ConversationSummary> StateView::conversations() const {
    std::vector<ConversationSummary> out;
    const Json* list = member(json_, k::kConversations);
    if (!list || !list->is_array()) return out;
    for (const Json& entry : *list)
        if (auto summary = ConversationSummary::tryFromJson(entry)) out.push_back(*summary);
    return out;
}
QString StateView::conversationsSetAside() const {
    return textMember(json_, k::kConversationsSetAside);
}

std::optional<VoiceSettingsSnapshot> StateView::voiceSettings(const QString& mode) const {
    return voiceRecord(json_, mode == VoiceSettingsSnapshot::kDictationMode ? k::kVoiceDictation
                                                                            : k::kVoiceInterview);
}

std::optional<VoiceSettingsSnapshot> StateView::lastAppliedVoiceSettings(
    const QString& mode) const {
    return voiceRecord(json_, mode == VoiceSettingsSnapshot::kDictationMode
                                  ? k::kVoiceLastAppliedDictation
                                  : k::kVoiceLastAppliedInterview);
}

QString StateView::hotkeyDisplay(const QString& actionName) const {
    const Json& binding =
        objectMember(objectMember(json_, k::kHotkeys), actionName.toStdString().c_str());
    return textMember(binding, k::kHotkeyDisplay);
}

PromptSourcesState StateView::promptSources() const {
    const Json& s = objectMember(json_, k::kPromptSources);
    PromptSourcesState out;
    out.resumeFileName = textMember(s, k::kResumeFileName);
    out.resumeChars = countMember(s, k::kResumeChars);
    out.jobUrl = textMember(s, k::kJobUrl);
    out.jobChars = countMember(s, k::kJobChars);
    out.isBusy = isTrue(s, k::kSourcesBusy);
    out.status = textMember(s, k::kSourcesStatus);
    out.error = textMember(s, k::kSourcesError);
    return out;
}

TtsState StateView::tts() const {
    const Json& t = objectMember(json_, k::kTts);
    TtsState out;
    out.enabled = isTrue(t, k::kTtsEnabled);
    if (const Json* v = member(t, k::kTtsGender)) out.gender = anyText(*v);
    if (const Json* v = member(t, k::kTtsMaleVoiceId)) out.maleVoiceId = anyText(*v);
    if (const Json* v = member(t, k::kTtsFemaleVoiceId)) out.femaleVoiceId = anyText(*v);
    if (const Json* v = member(t, k::kTtsRate)) out.rate = anyNumber(*v);
    if (const Json* v = member(t, k::kTtsVolume)) out.volume = anyNumber(*v);
    return out;
}

TtsVoiceList StateView::ttsVoices() const {
    TtsVoiceList out;
    const Json* list = voicesMember(json_);
    if (!list || !list->is_array()) return out;
    out.reserve(qsizetype(list->size()));
    for (const Json& entry : *list) {
        if (!entry.is_object()) continue;
        TtsVoice voice;
        for (const auto& [key, value] : entry.items())
            voice.insert(QString::fromStdString(key), anyText(value));
        out.push_back(std::move(voice));
    }
    return out;
}

std::size_t StateView::ttsVoicesFingerprint() const {
    static const Json none = Json::array();
    const Json* list = voicesMember(json_);
    return std::hash<Json>{}(list ? *list : none);
}

}  // namespace tarvex
