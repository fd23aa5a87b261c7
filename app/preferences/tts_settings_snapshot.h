#pragma once

#include "app/preferences/tts_gender.h"

#include <nlohmann/json.hpp>

#include <QString>

#include <optional>

namespace tarvex {

// The members of the settings' JSON form, stored and pushed to the speech output window alike.
namespace tts_keys {
inline constexpr char kEnabled[] = "enabled";
inline constexpr char kGender[] = "gender";
inline constexpr char kMaleVoiceId[] = "maleVoiceId";
inline constexpr char kFemaleVoiceId[] = "femaleVoiceId";
inline constexpr char kRate[] = "rate";
inline constexpr char kVolume[] = "volume";
}  // namespace tts_keys

// The fields copyWith replaces; an absent one keeps the record's value.
struct TtsSettingsChanges {
    std::optional<bool> enabled = std::nullopt;
    std::optional<TtsGender> gender = std::nullopt;
    std::optional<QString> maleVoiceId = std::nullopt;
    std::optional<QString> femaleVoiceId = std::nullopt;
    std::optional<double> rate = std::nullopt;
    std::optional<double> volume = std::nullopt;
};

// Speech output settings: whether new answers are read aloud, with which of the
// two chosen voices, how fast and how loud. The record keeps rate and volume as
// given; the store and the service clamp them where they are read, written and
// applied.
class TtsSettingsSnapshot {
public:
    static constexpr double kDefaultRate = 0.5;
    static constexpr double kMinRate = 0.2;
    static constexpr double kMaxRate = 1.2;
    static constexpr double kDefaultVolume = 1.0;
    static constexpr double kMinVolume = 0.0;
    static constexpr double kMaxVolume = 1.0;

    // The defaults: off, female, no voice chosen, rate 0.5, full volume.
    TtsSettingsSnapshot() = default;
    TtsSettingsSnapshot(bool enabled, TtsGender gender, QString maleVoiceId, QString femaleVoiceId,
                        double rate, double volume);

    // Into the allowed range; a value that is not a number gives the default.
    static double clampRate(double rate);
    static double clampVolume(double volume);

    bool enabled() const { return enabled_; }
    TtsGender gender() const { return gender_; }
    const QString& maleVoiceId() const { return maleVoiceId_; }
    const QString& femaleVoiceId() const { return femaleVoiceId_; }
    double rate() const { return rate_; }
    double volume() const { return volume_; }

    // The chosen voice of a gender: maleVoiceId for male, else femaleVoiceId.
    const QString& voiceIdFor(TtsGender gender) const;
    // The same record with rate and volume in range.
    TtsSettingsSnapshot clamped() const;

    TtsSettingsSnapshot copyWith(const TtsSettingsChanges& changes) const;

    // {"enabled", "gender", "maleVoiceId", "femaleVoiceId", "rate", "volume"}, in
    // this order; rate and volume are always JSON floats.
    nlohmann::ordered_json toJson() const;

    // Nothing unless value is an object. Members of the wrong kind fall back to
    // their defaults one by one; the gender text goes through ttsGenderFromRaw;
    // rate and volume take any JSON number and are clamped.
    static std::optional<TtsSettingsSnapshot> tryFromJson(const nlohmann::ordered_json& value);
    // tryFromJson, or the defaults.
    static TtsSettingsSnapshot fromJson(const nlohmann::ordered_json& value);

    friend bool operator==(const TtsSettingsSnapshot&, const TtsSettingsSnapshot&) = default;

private:
    bool enabled_ = false;
    TtsGender gender_ = TtsGender::female;
    QString maleVoiceId_;
    QString femaleVoiceId_;
    double rate_ = kDefaultRate;
    double volume_ = kDefaultVolume;
};

}  // namespace tarvex
