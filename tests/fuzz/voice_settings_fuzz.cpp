// A stored or pushed speech-tuning record.
#include "app/preferences/voice_settings_snapshot.h"
#include "common/json_limits.h"
#include "tests/fuzz/fuzz_support.h"

#include <cmath>

using namespace tarvex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::application();
    const QString text = QString::fromUtf8(fuzz::bytes(data, size));
    const std::optional<VoiceSettingsSnapshot> parsed = VoiceSettingsSnapshot::tryParseJson(text);
    const auto json =
        nlohmann::ordered_json::parse(text.toStdString(), nullptr, /*allow_exceptions=*/false);
    // The text form and the value form agree; text nested deeper than any record is refused.
    TARVEX_FUZZ_CHECK(
        parsed.has_value() == (json.is_object() && jsonNestingWithin(text.toStdString())), text);
    if (!parsed) return 0;
    TARVEX_FUZZ_CHECK(VoiceSettingsSnapshot::tryFromJson(json) == parsed);

    const VoiceSettingsSnapshot& s = *parsed;
    TARVEX_FUZZ_CHECK(s.mode() == VoiceSettingsSnapshot::kInterviewMode ||
                      s.mode() == VoiceSettingsSnapshot::kDictationMode);
    // Stored and read back, the record is the same.
    const QString stored = s.toJsonString();
    const std::optional<VoiceSettingsSnapshot> reread = VoiceSettingsSnapshot::tryParseJson(stored);
    TARVEX_FUZZ_CHECK(reread && *reread == s, stored);
    TARVEX_FUZZ_CHECK(reread->toJsonString() == stored, stored);

    // A migrated record is one of today's presets for the same mode.
    if (const auto migrated = VoiceSettingsSnapshot::migrateLegacySnapshot(s)) {
        bool isPreset = false;
        for (VoicePreset p : kAllVoicePresets)
            isPreset = isPreset || *migrated == VoiceSettingsSnapshot::preset(p, s.mode());
        TARVEX_FUZZ_CHECK(isPreset, migrated->toJsonString());
    }
    return 0;
}
