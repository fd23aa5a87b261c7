#include "tts_settings_store.h"

#include "app/platform/preferences/preferences_store.h"

#include <stdexcept>
#include <utility>

namespace tarvex {

namespace {

void requireWritten(bool written, const QString& key) {
    if (!written) throw std::runtime_error("preferences refused to write " + key.toStdString());
}

}  // namespace

TtsSettingsStore::TtsSettingsStore(std::shared_ptr<PreferencesStore> preferences)
    : preferences_(std::move(preferences)) {}

QCoro::Task<> TtsSettingsStore::init() {
    initialized_ = true;
    co_return;
}

PreferencesStore* TtsSettingsStore::handle() const {
    return initialized_ ? preferences_.get() : nullptr;
}

TtsSettingsSnapshot TtsSettingsStore::readSnapshot() const {
    const TtsSettingsSnapshot d;
    PreferencesStore* prefs = handle();
    if (!prefs) return d;

    return TtsSettingsSnapshot(prefs->getBool(kEnabledKey).value_or(d.enabled()),
                               ttsGenderFromRaw(prefs->getString(kGenderKey).value_or(QString())),
                               prefs->getString(kMaleVoiceKey).value_or(QString()),
                               prefs->getString(kFemaleVoiceKey).value_or(QString()),
                               prefs->getDouble(kRateKey).value_or(d.rate()),
                               prefs->getDouble(kVolumeKey).value_or(d.volume()))
        .clamped();
}

QCoro::Task<> TtsSettingsStore::writeSnapshot(TtsSettingsSnapshot snapshot) {
    PreferencesStore* prefs = handle();
    if (!prefs) co_return;
    const TtsSettingsSnapshot s = snapshot.clamped();
    requireWritten(prefs->setBool(kEnabledKey, s.enabled()), kEnabledKey);
    requireWritten(prefs->setString(kGenderKey, ttsGenderName(s.gender())), kGenderKey);
    requireWritten(prefs->setString(kMaleVoiceKey, s.maleVoiceId()), kMaleVoiceKey);
    requireWritten(prefs->setString(kFemaleVoiceKey, s.femaleVoiceId()), kFemaleVoiceKey);
    requireWritten(prefs->setDouble(kRateKey, s.rate()), kRateKey);
    requireWritten(prefs->setDouble(kVolumeKey, s.volume()), kVolumeKey);
}

QCoro::Task<> TtsSettingsStore::setEnabled(bool value) {
    TtsSettingsSnapshot next = readSnapshot().copyWith({.enabled = value});
    co_await writeSnapshot(std::move(next));
}

QCoro::Task<> TtsSettingsStore::setGender(TtsGender gender) {
    TtsSettingsSnapshot next = readSnapshot().copyWith({.gender = gender});
    co_await writeSnapshot(std::move(next));
}

QCoro::Task<> TtsSettingsStore::setVoiceId(TtsGender gender, QString id) {
    const TtsSettingsSnapshot current = readSnapshot();
    TtsSettingsSnapshot next = gender == TtsGender::male ? current.copyWith({.maleVoiceId = id})
                                                         : current.copyWith({.femaleVoiceId = id});
    co_await writeSnapshot(std::move(next));
}

QCoro::Task<> TtsSettingsStore::setRate(double value) {
    TtsSettingsSnapshot next =
        readSnapshot().copyWith({.rate = TtsSettingsSnapshot::clampRate(value)});
    co_await writeSnapshot(std::move(next));
}

QCoro::Task<> TtsSettingsStore::setVolume(double value) {
    TtsSettingsSnapshot next =
        readSnapshot().copyWith({.volume = TtsSettingsSnapshot::clampVolume(value)});
    co_await writeSnapshot(std::move(next));
}

}  // namespace tarvex
