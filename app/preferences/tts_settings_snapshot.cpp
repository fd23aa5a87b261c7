#include "tts_settings_snapshot.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tarvex {

namespace {

using Json = nlohmann::ordered_json;

double clampOr(double value, double low, double high, double fallback) {
    if (std::isnan(value)) return fallback;
    return std::clamp(value, low, high);
}

bool boolMember(const Json& object, const char* key, bool fallback) {
    const auto it = object.find(key);
    return it != object.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

QString stringMember(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                                 : QString();
}

double numberMember(const Json& object, const char* key, double fallback) {
    const auto it = object.find(key);
    return it != object.end() && it->is_number() ? it->get<double>() : fallback;
}

}  // namespace

TtsSettingsSnapshot::TtsSettingsSnapshot(bool enabled, TtsGender gender, QString maleVoiceId,
                                         QString femaleVoiceId, double rate, double volume)
    : enabled_(enabled),
      gender_(gender),
      maleVoiceId_(std::move(maleVoiceId)),
      femaleVoiceId_(std::move(femaleVoiceId)),
      rate_(rate),
      volume_(volume) {}

double TtsSettingsSnapshot::clampRate(double rate) {
    return clampOr(rate, kMinRate, kMaxRate, kDefaultRate);
}

double TtsSettingsSnapshot::clampVolume(double volume) {
    return clampOr(volume, kMinVolume, kMaxVolume, kDefaultVolume);
}

const QString& TtsSettingsSnapshot::voiceIdFor(TtsGender gender) const {
    return gender == TtsGender::male ? maleVoiceId_ : femaleVoiceId_;
}

TtsSettingsSnapshot TtsSettingsSnapshot::clamped() const {
    return copyWith({.rate = clampRate(rate_), .volume = clampVolume(volume_)});
}

TtsSettingsSnapshot TtsSettingsSnapshot::copyWith(const TtsSettingsChanges& changes) const {
    return TtsSettingsSnapshot(changes.enabled.value_or(enabled_), changes.gender.value_or(gender_),
                               changes.maleVoiceId.value_or(maleVoiceId_),
                               changes.femaleVoiceId.value_or(femaleVoiceId_),
                               changes.rate.value_or(rate_), changes.volume.value_or(volume_));
}

nlohmann::ordered_json TtsSettingsSnapshot::toJson() const {
    Json j = Json::object();
    j[tts_keys::kEnabled] = enabled_;
    j[tts_keys::kGender] = ttsGenderName(gender_).toStdString();
    j[tts_keys::kMaleVoiceId] = maleVoiceId_.toStdString();
    j[tts_keys::kFemaleVoiceId] = femaleVoiceId_.toStdString();
    j[tts_keys::kRate] = rate_;
    j[tts_keys::kVolume] = volume_;
    return j;
}

std::optional<TtsSettingsSnapshot> TtsSettingsSnapshot::tryFromJson(
    const nlohmann::ordered_json& value) {
    if (!value.is_object()) return std::nullopt;
    return TtsSettingsSnapshot(boolMember(value, tts_keys::kEnabled, false),
                               ttsGenderFromRaw(stringMember(value, tts_keys::kGender)),
                               stringMember(value, tts_keys::kMaleVoiceId),
                               stringMember(value, tts_keys::kFemaleVoiceId),
                               clampRate(numberMember(value, tts_keys::kRate, kDefaultRate)),
                               clampVolume(numberMember(value, tts_keys::kVolume, kDefaultVolume)));
}

TtsSettingsSnapshot TtsSettingsSnapshot::fromJson(const nlohmann::ordered_json& value) {
    return tryFromJson(value).value_or(TtsSettingsSnapshot());
}

}  // namespace tarvex
