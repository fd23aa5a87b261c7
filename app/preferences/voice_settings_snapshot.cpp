#include "voice_settings_snapshot.h"

#include "common/json_limits.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

namespace tarvex {

namespace {

using Json = nlohmann::ordered_json;

constexpr qint64 kDefaultMinFlushBytes = 32000;
constexpr qint64 kDefaultMaxFlushBytes = 160000;
constexpr qint64 kDefaultOverlapBytes = 48000;
constexpr qint64 kDefaultSilenceThreshold = 85;
constexpr qint64 kDefaultSilenceFlushChunks = 3;
constexpr qint64 kDefaultFlushIntervalMs = 3000;
constexpr double kDefaultChunkDurationSeconds = 0.75;

// A stored chunk length counts as a legacy value when this close to it; it went
// through text in the preferences file.
constexpr double kLegacyChunkTolerance = 0.001;

struct LegacySet {
    qint64 minFlushBytes;
    qint64 maxFlushBytes;
    qint64 overlapBytes;
    qint64 silenceThreshold;
    qint64 silenceFlushChunks;
    qint64 flushIntervalMs;
    double chunkDurationSeconds;
};

constexpr LegacySet kEarlierDefault{16000, 64000, 12000, 120, 1, 1500, 0.6};
constexpr LegacySet kEarlierFast{12000, 48000, 10000, 130, 1, 900, 0.45};
constexpr LegacySet kEarlierAccurate{24000, 96000, 16000, 110, 2, 2500, 0.7};

bool matches(const VoiceSettingsSnapshot& s, const LegacySet& set, bool agc) {
    return s.minFlushBytes() == set.minFlushBytes && s.maxFlushBytes() == set.maxFlushBytes &&
           s.overlapBytes() == set.overlapBytes && s.silenceThreshold() == set.silenceThreshold &&
           s.silenceFlushChunks() == set.silenceFlushChunks &&
           s.flushIntervalMs() == set.flushIntervalMs &&
           std::fabs(s.chunkDurationSeconds() - set.chunkDurationSeconds) < kLegacyChunkTolerance &&
           s.systemAgcEnabled() == agc;
}

// The text form of a member as a scripting language would print it; an absent
// member is the empty text. An array or object never reads as a number, a boolean or a mode, so
// it is not written out: dumping recurses once per level of nesting.
std::string memberText(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_structured()) return {};
    if (it->is_string()) return it->get<std::string>();
    return it->dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string trimmed(const std::string& text) {
    return QString::fromStdString(text).trimmed().toStdString();
}

// Decimal digits with an optional sign, blanks around them allowed.
std::optional<qint64> parseInteger(const std::string& text) {
    std::string t = trimmed(text);
    if (!t.empty() && t.front() == '+') {
        t.erase(0, 1);
        if (t.empty() || t.front() == '-') return std::nullopt;
    }
    if (t.empty()) return std::nullopt;
    qint64 value = 0;
    const char* end = t.data() + t.size();
    const auto [ptr, ec] = std::from_chars(t.data(), end, value);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

// How many ASCII digits start at text[i]; i moves past them.
std::size_t skipDigits(const std::string& text, std::size_t& i) {
    const std::size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i - start;
}

// Plain decimals ("0.75", "1", ".5", "2.") and exponents ("7.5e-1"), with an
// optional sign and blanks around. Not "nan", "inf" or hexadecimal, which
// from_chars alone would take.
std::optional<double> parseFloat(const std::string& text) {
    std::string t = trimmed(text);
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t digits = skipDigits(t, i);
    if (i < t.size() && t[i] == '.') {
        ++i;
        digits += skipDigits(t, i);
    }
    if (digits == 0) return std::nullopt;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        if (skipDigits(t, i) == 0) return std::nullopt;
    }
    if (i != t.size()) return std::nullopt;
    // from_chars takes no leading '+'.
    if (t.front() == '+') t.erase(0, 1);
    double value = 0;
    const char* end = t.data() + t.size();
    const auto [ptr, ec] = std::from_chars(t.data(), end, value);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

qint64 integerMember(const Json& object, const char* key, qint64 fallback) {
    const auto it = object.find(key);
    if (it != object.end()) {
        if (it->is_number_unsigned()) {
            // Beyond the signed range it is no integer we can hold.
            const auto u = it->get<std::uint64_t>();
            if (u <= static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
                return static_cast<qint64>(u);
            return fallback;
        }
        if (it->is_number_integer()) return it->get<qint64>();
    }
    return parseInteger(memberText(object, key)).value_or(fallback);
}

double floatMember(const Json& object, const char* key, double fallback) {
    const auto it = object.find(key);
    if (it != object.end()) {
        if (it->is_number_float()) return it->get<double>();
        if (it->is_number_unsigned()) return static_cast<double>(it->get<std::uint64_t>());
        if (it->is_number_integer()) return static_cast<double>(it->get<qint64>());
    }
    return parseFloat(memberText(object, key)).value_or(fallback);
}

bool boolMember(const Json& object, const char* key, bool fallback) {
    const auto it = object.find(key);
    if (it != object.end() && it->is_boolean()) return it->get<bool>();
    const std::string text = memberText(object, key);
    if (text == "true") return true;
    if (text == "false") return false;
    return fallback;
}

}  // namespace

QString voicePresetName(VoicePreset preset) {
    switch (preset) {
        case VoicePreset::fast:
            return QStringLiteral("fast");
        case VoicePreset::balanced:
            return QStringLiteral("balanced");
        case VoicePreset::accurate:
            return QStringLiteral("accurate");
    }
    return QStringLiteral("balanced");
}

std::optional<VoicePreset> voicePresetFromName(const QString& name) {
    for (VoicePreset p : kAllVoicePresets)
        if (name == voicePresetName(p)) return p;
    return std::nullopt;
}

VoiceSettingsSnapshot::VoiceSettingsSnapshot(QString mode, qint64 minFlushBytes,
                                             qint64 maxFlushBytes, qint64 overlapBytes,
                                             qint64 silenceThreshold, qint64 silenceFlushChunks,
                                             qint64 flushIntervalMs, double chunkDurationSeconds,
                                             bool systemAgcEnabled)
    : mode_(std::move(mode)),
      minFlushBytes_(minFlushBytes),
      maxFlushBytes_(maxFlushBytes),
      overlapBytes_(overlapBytes),
      silenceThreshold_(silenceThreshold),
      silenceFlushChunks_(silenceFlushChunks),
      flushIntervalMs_(flushIntervalMs),
      chunkDurationSeconds_(chunkDurationSeconds),
      systemAgcEnabled_(systemAgcEnabled) {}

VoiceSettingsSnapshot VoiceSettingsSnapshot::defaults(const QString& mode) {
    return VoiceSettingsSnapshot(mode, kDefaultMinFlushBytes, kDefaultMaxFlushBytes,
                                 kDefaultOverlapBytes, kDefaultSilenceThreshold,
                                 kDefaultSilenceFlushChunks, kDefaultFlushIntervalMs,
                                 kDefaultChunkDurationSeconds, mode == kInterviewMode);
}

VoiceSettingsSnapshot VoiceSettingsSnapshot::preset(VoicePreset preset, const QString& mode) {
    switch (preset) {
        case VoicePreset::fast:
            return VoiceSettingsSnapshot(mode, 20000, 96000, 24000, 95, 2, 1800, 0.6, true);
        case VoicePreset::balanced:
            break;
        case VoicePreset::accurate:
            return VoiceSettingsSnapshot(mode, 48000, 224000, 64000, 75, 4, 4200, 0.9, false);
    }
    return defaults(mode);
}

VoiceSettingsSnapshot VoiceSettingsSnapshot::copyWith(const VoiceSettingsChanges& changes) const {
    return VoiceSettingsSnapshot(mode_, changes.minFlushBytes.value_or(minFlushBytes_),
                                 changes.maxFlushBytes.value_or(maxFlushBytes_),
                                 changes.overlapBytes.value_or(overlapBytes_),
                                 changes.silenceThreshold.value_or(silenceThreshold_),
                                 changes.silenceFlushChunks.value_or(silenceFlushChunks_),
                                 changes.flushIntervalMs.value_or(flushIntervalMs_),
                                 changes.chunkDurationSeconds.value_or(chunkDurationSeconds_),
                                 changes.systemAgcEnabled.value_or(systemAgcEnabled_));
}

nlohmann::ordered_json VoiceSettingsSnapshot::toJson() const {
    Json j = Json::object();
    j["mode"] = mode_.toStdString();
    j["minFlushBytes"] = minFlushBytes_;
    j["maxFlushBytes"] = maxFlushBytes_;
    j["overlapBytes"] = overlapBytes_;
    j["silenceThreshold"] = silenceThreshold_;
    j["silenceFlushChunks"] = silenceFlushChunks_;
    j["flushIntervalMs"] = flushIntervalMs_;
    // A double stays a JSON float, and whole values are written with ".0".
    j["chunkDurationSeconds"] = chunkDurationSeconds_;
    j["systemAgcEnabled"] = systemAgcEnabled_;
    return j;
}

QString VoiceSettingsSnapshot::toJsonString() const {
    return QString::fromStdString(toJson().dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::optional<VoiceSettingsSnapshot> VoiceSettingsSnapshot::tryFromJson(
    const nlohmann::ordered_json& value) {
    if (!value.is_object()) return std::nullopt;

    const QString modeText = QString::fromStdString(memberText(value, "mode")).trimmed();
    const QString mode = modeText == kDictationMode ? kDictationMode : kInterviewMode;
    const VoiceSettingsSnapshot d = defaults(mode);

    return VoiceSettingsSnapshot(
        mode, integerMember(value, "minFlushBytes", d.minFlushBytes()),
        integerMember(value, "maxFlushBytes", d.maxFlushBytes()),
        integerMember(value, "overlapBytes", d.overlapBytes()),
        integerMember(value, "silenceThreshold", d.silenceThreshold()),
        integerMember(value, "silenceFlushChunks", d.silenceFlushChunks()),
        integerMember(value, "flushIntervalMs", d.flushIntervalMs()),
        floatMember(value, "chunkDurationSeconds", d.chunkDurationSeconds()),
        boolMember(value, "systemAgcEnabled", d.systemAgcEnabled()));
}

std::optional<VoiceSettingsSnapshot> VoiceSettingsSnapshot::tryParseJson(const QString& text) {
    const std::string utf8 = text.toStdString();
    // Deeper than any record, and copying or printing such a value recurses once per level.
    if (!jsonNestingWithin(utf8)) return std::nullopt;
    try {
        const Json j = Json::parse(utf8);
        return tryFromJson(j);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<VoiceSettingsSnapshot> VoiceSettingsSnapshot::migrateLegacySnapshot(
    const VoiceSettingsSnapshot& snapshot) {
    const QString& mode = snapshot.mode();
    if (matches(snapshot, kEarlierDefault, mode == kInterviewMode)) return defaults(mode);
    if (matches(snapshot, kEarlierFast, true)) return preset(VoicePreset::fast, mode);
    if (matches(snapshot, kEarlierAccurate, false)) return preset(VoicePreset::accurate, mode);
    return std::nullopt;
}

}  // namespace tarvex
