#pragma once

#include "app/preferences/tts_settings_snapshot.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace tarvex {

class PreferencesStore;

// Persists the speech output settings in six preference keys. Nothing is
// cached: every read goes to the preferences, which other window instances
// share, and every setter rewrites the whole record from a fresh read.
class TtsSettingsStore {
public:
    static inline const QString kEnabledKey = QStringLiteral("tarvex.tts.enabled");
    static inline const QString kGenderKey = QStringLiteral("tarvex.tts.gender");
    static inline const QString kMaleVoiceKey = QStringLiteral("tarvex.tts.voice.male");
    static inline const QString kFemaleVoiceKey = QStringLiteral("tarvex.tts.voice.female");
    static inline const QString kRateKey = QStringLiteral("tarvex.tts.rate");
    static inline const QString kVolumeKey = QStringLiteral("tarvex.tts.volume");

    explicit TtsSettingsStore(std::shared_ptr<PreferencesStore> preferences);

    // Takes the preferences handle; a second call does nothing. Before it, reads
    // give the defaults and writes are skipped.
    QCoro::Task<> init();
    bool isInitialized() const { return initialized_; }

    // The stored record, missing or unreadable keys giving the defaults; rate
    // and volume clamped, so a hand-edited file never reaches the synthesiser
    // out of range.
    TtsSettingsSnapshot readSnapshot() const;
    // Writes the six keys in order, rate and volume clamped; a refused write
    // throws std::runtime_error and leaves the later keys unwritten.
    QCoro::Task<> writeSnapshot(TtsSettingsSnapshot snapshot);

    // Each reads the whole record, changes one field and writes it all back.
    QCoro::Task<> setEnabled(bool value);
    QCoro::Task<> setGender(TtsGender gender);
    // Sets maleVoiceId for male, else femaleVoiceId.
    QCoro::Task<> setVoiceId(TtsGender gender, QString id);
    QCoro::Task<> setRate(double value);
    QCoro::Task<> setVolume(double value);

private:
    PreferencesStore* handle() const;

    std::shared_ptr<PreferencesStore> preferences_;
    bool initialized_ = false;
};

}  // namespace tarvex
