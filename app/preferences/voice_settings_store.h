#pragma once

#include "app/preferences/voice_settings_snapshot.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace tarvex {

class PreferencesStore;

// Persists one tuning record per mode in the preferences, eight keys each, plus
// the last record that was applied as JSON text. Every key is its prefix
// followed directly by the mode. Nothing is cached: every read goes to the
// preferences, which other window instances share.
class VoiceSettingsStore {
public:
    static inline const QString kMinFlushBytesKey = QStringLiteral("tarvex.stt.minFlushBytes.");
    static inline const QString kMaxFlushBytesKey = QStringLiteral("tarvex.stt.maxFlushBytes.");
    static inline const QString kOverlapBytesKey = QStringLiteral("tarvex.stt.overlapBytes.");
    static inline const QString kSilenceThresholdKey =
        QStringLiteral("tarvex.stt.silenceThreshold.");
    static inline const QString kSilenceFlushChunksKey =
        QStringLiteral("tarvex.stt.silenceFlushChunks.");
    static inline const QString kFlushIntervalMsKey = QStringLiteral("tarvex.stt.flushIntervalMs.");
    static inline const QString kChunkDurationKey = QStringLiteral("tarvex.voice.chunkDuration.");
    static inline const QString kSystemAgcEnabledKey = QStringLiteral("tarvex.systemAgcEnabled.");
    static inline const QString kLastAppliedKey =
        QStringLiteral("tarvex.voice.lastAppliedSnapshot.");

    explicit VoiceSettingsStore(std::shared_ptr<PreferencesStore> preferences);

    // Takes the preferences handle; a second call does nothing. Before it, reads
    // give defaults or nothing and writes are skipped.
    QCoro::Task<> init();
    bool isInitialized() const { return initialized_; }

    // The stored record with defaults for missing keys, upgraded when it still
    // holds an earlier release's values. The upgrade is not written back; it
    // happens again on every read until the next write.
    VoiceSettingsSnapshot readSnapshot(const QString& mode) const;
    // Writes the eight keys of the record's mode in order; a refused write
    // throws std::runtime_error and leaves the later keys unwritten.
    QCoro::Task<> writeSnapshot(VoiceSettingsSnapshot snapshot);

    // Nothing when absent, blank or unreadable; never upgraded.
    std::optional<VoiceSettingsSnapshot> readLastApplied(const QString& mode) const;
    // Stored under the last-applied key of the record's own mode; a refused
    // write throws std::runtime_error.
    QCoro::Task<> writeLastApplied(VoiceSettingsSnapshot snapshot);

private:
    PreferencesStore* handle() const;

    std::shared_ptr<PreferencesStore> preferences_;
    bool initialized_ = false;
};

}  // namespace tarvex
