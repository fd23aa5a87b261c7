// A stored hotkey record, and the same record as a value of an inter-window call.
#include "app/preferences/hotkey_binding.h"
#include "app/windowing/main_window_calls.h"
#include "common/json_limits.h"
#include "tests/fuzz/fuzz_support.h"

using namespace tarvex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::application();
    const std::string text = fuzz::bytes(data, size).toStdString();
    const auto json = nlohmann::ordered_json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded()) return 0;

    const std::optional<HotkeyBinding> binding = HotkeyBinding::fromJson(json);
    // A call value carrying the same members reads alike. (Calls carry records the windows
    // build themselves; valueFromJson recurses per level, so deep input is not converted.)
    if (jsonNestingWithin(text)) {
        const std::optional<HotkeyBinding> fromValue =
            HotkeyBinding::fromValue(valueFromJson(json));
        TARVEX_FUZZ_CHECK(fromValue == binding, QString::fromStdString(text));
    }
    if (!binding) return 0;

    TARVEX_FUZZ_CHECK(binding->usbHidUsage > 0);
    TARVEX_FUZZ_CHECK(!binding->displayString().isEmpty());
    TARVEX_FUZZ_CHECK(binding->toModifiers().size() == int(binding->ctrl) + int(binding->shift) +
                                                           int(binding->alt) + int(binding->meta));
    // Stored and read back, the binding is the same.
    const nlohmann::ordered_json stored = binding->toJson();
    TARVEX_FUZZ_CHECK(HotkeyBinding::fromJson(stored) == binding,
                      QString::fromStdString(stored.dump()));
    TARVEX_FUZZ_CHECK(HotkeyBinding::fromValue(valueFromJson(stored)) == binding,
                      QString::fromStdString(stored.dump()));
    return 0;
}
