#pragma once

#include <nlohmann/json.hpp>

#include <QString>

#include <array>
#include <optional>

namespace tarvex {

// The tuning window's preset buttons, in index order.
enum class VoicePreset { fast, balanced, accurate };

inline constexpr std::array<VoicePreset, 3> kAllVoicePresets = {
    VoicePreset::fast,
    VoicePreset::balanced,
    VoicePreset::accurate,
};

// "fast", "balanced", "accurate".
QString voicePresetName(VoicePreset preset);
// Exact, case-sensitive match of a name.
std::optional<VoicePreset> voicePresetFromName(const QString& name);

// The fields copyWith replaces; an absent one keeps the record's value.
struct VoiceSettingsChanges {
    std::optional<qint64> minFlushBytes = std::nullopt;
    std::optional<qint64> maxFlushBytes = std::nullopt;
    std::optional<qint64> overlapBytes = std::nullopt;
    std::optional<qint64> silenceThreshold = std::nullopt;
    std::optional<qint64> silenceFlushChunks = std::nullopt;
    std::optional<qint64> flushIntervalMs = std::nullopt;
    std::optional<double> chunkDurationSeconds = std::nullopt;
    std::optional<bool> systemAgcEnabled = std::nullopt;
};

// Speech-recognition tuning of one listening mode ("interview" or "dictation").
// The six integers are forwarded to the server untouched; the chunk length goes
// to the capture services. Nothing is range-checked: the tuning window limits
// what a user can pick.
class VoiceSettingsSnapshot {
public:
    static inline const QString kInterviewMode = QStringLiteral("interview");
    static inline const QString kDictationMode = QStringLiteral("dictation");

    VoiceSettingsSnapshot(QString mode, qint64 minFlushBytes, qint64 maxFlushBytes,
                          qint64 overlapBytes, qint64 silenceThreshold, qint64 silenceFlushChunks,
                          qint64 flushIntervalMs, double chunkDurationSeconds,
                          bool systemAgcEnabled);

    // AGC is on only when mode is exactly "interview"; mode is kept as given.
    static VoiceSettingsSnapshot defaults(const QString& mode);
    // balanced is exactly defaults(mode); fast turns AGC on and accurate off in any mode.
    static VoiceSettingsSnapshot preset(VoicePreset preset, const QString& mode);

    const QString& mode() const { return mode_; }
    qint64 minFlushBytes() const { return minFlushBytes_; }
    qint64 maxFlushBytes() const { return maxFlushBytes_; }
    qint64 overlapBytes() const { return overlapBytes_; }
    qint64 silenceThreshold() const { return silenceThreshold_; }
    qint64 silenceFlushChunks() const { return silenceFlushChunks_; }
    qint64 flushIntervalMs() const { return flushIntervalMs_; }
    double chunkDurationSeconds() const { return chunkDurationSeconds_; }
    bool systemAgcEnabled() const { return systemAgcEnabled_; }

    // The mode never changes.
    VoiceSettingsSnapshot copyWith(const VoiceSettingsChanges& changes) const;

    // Members in a fixed order; the chunk length is always a JSON float.
    nlohmann::ordered_json toJson() const;
    // toJson as compact text.
    QString toJsonString() const;

    // Nothing unless value is an object. Members of the wrong kind fall back to
    // the mode's defaults one by one; unknown members are ignored.
    static std::optional<VoiceSettingsSnapshot> tryFromJson(const nlohmann::ordered_json& value);
    // Nothing when the text is not JSON or not an object.
    static std::optional<VoiceSettingsSnapshot> tryParseJson(const QString& text);

    // Records still holding a value set of an earlier release map to today's
    // equivalent; anything else gives nothing.
    static std::optional<VoiceSettingsSnapshot> migrateLegacySnapshot(
        const VoiceSettingsSnapshot& snapshot);

    friend bool operator==(const VoiceSettingsSnapshot&, const VoiceSettingsSnapshot&) = default;

private:
    QString mode_;
    qint64 minFlushBytes_;
    qint64 maxFlushBytes_;
    qint64 overlapBytes_;
    qint64 silenceThreshold_;
    qint64 silenceFlushChunks_;
    qint64 flushIntervalMs_;
    double chunkDurationSeconds_;
    bool systemAgcEnabled_;
};

}  // namespace tarvex
