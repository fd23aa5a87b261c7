#include "hotkey_settings_store.h"

#include "app/platform/preferences/preferences_store.h"

#include <stdexcept>
#include <utility>

namespace tarvex {

namespace {

// Keyboard-page usages of the default keys.
constexpr qint64 kUsageH = 0x0007000B;
constexpr qint64 kUsageE = 0x00070008;
constexpr qint64 kUsageB = 0x00070005;
constexpr qint64 kUsageD = 0x00070007;

}  // namespace

HotkeySettingsStore::HotkeySettingsStore(std::shared_ptr<PreferencesStore> preferences)
    : preferences_(std::move(preferences)) {}

QCoro::Task<> HotkeySettingsStore::init() {
    initialized_ = true;
    co_return;
}

PreferencesStore* HotkeySettingsStore::handle() const {
    return initialized_ ? preferences_.get() : nullptr;
}

HotkeyBinding HotkeySettingsStore::defaultBinding(HotkeyAction action) {
    switch (action) {
        case HotkeyAction::toggleOverlay:
            return {.usbHidUsage = kUsageH, .ctrl = true, .shift = true};
        case HotkeyAction::smartCapture:
            return {.usbHidUsage = kUsageE, .ctrl = true};
        case HotkeyAction::getAnswer:
            return {.usbHidUsage = kUsageB, .ctrl = true};
        case HotkeyAction::dictationToggle:
            return {.usbHidUsage = kUsageD, .ctrl = true};
    }
    return {.usbHidUsage = kUsageH, .ctrl = true, .shift = true};
}

QString HotkeySettingsStore::keyFor(HotkeyAction action) {
    return kKeyPrefix + hotkeyActionName(action);
}

HotkeyBinding HotkeySettingsStore::read(HotkeyAction action) const {
    const HotkeyBinding fallback = defaultBinding(action);
    PreferencesStore* prefs = handle();
    if (!prefs) return fallback;
    const std::optional<QString> text = prefs->getString(keyFor(action));
    if (!text || text->trimmed().isEmpty()) return fallback;
    const auto decoded =
        nlohmann::ordered_json::parse(text->trimmed().toStdString(), nullptr, false);
    if (decoded.is_discarded()) return fallback;
    return HotkeyBinding::fromJson(decoded).value_or(fallback);
}

QCoro::Task<> HotkeySettingsStore::write(HotkeyAction action, HotkeyBinding binding) {
    PreferencesStore* prefs = handle();
    if (!prefs) co_return;
    const QString key = keyFor(action);
    const QString text = QString::fromStdString(binding.toJson().dump());
    if (!prefs->setString(key, text))
        throw std::runtime_error("preferences refused to write " + key.toStdString());
}

QCoro::Task<> HotkeySettingsStore::reset(HotkeyAction action) {
    PreferencesStore* prefs = handle();
    if (!prefs) co_return;
    const QString key = keyFor(action);
    if (!prefs->remove(key))
        throw std::runtime_error("preferences refused to remove " + key.toStdString());
}

ValueMap HotkeySettingsStore::snapshot() const {
    ValueMap all;
    for (HotkeyAction action : kAllHotkeyActions) {
        const HotkeyBinding b = read(action);
        all.insert(hotkeyActionName(action),
                   ValueMap{{QStringLiteral("usbHidUsage"), static_cast<int64_t>(b.usbHidUsage)},
                            {QStringLiteral("ctrl"), b.ctrl},
                            {QStringLiteral("shift"), b.shift},
                            {QStringLiteral("alt"), b.alt},
                            {QStringLiteral("meta"), b.meta},
                            {QString::fromLatin1(kHotkeyDisplayKey), b.displayString()}});
    }
    return all;
}

}  // namespace tarvex
