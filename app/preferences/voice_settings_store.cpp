#include "voice_settings_store.h"

#include "app/platform/preferences/preferences_store.h"

#include <stdexcept>
#include <utility>

namespace tarvex {

namespace {

void requireWritten(bool written, const QString& key) {
    if (!written) throw std::runtime_error("preferences refused to write " + key.toStdString());
}

// The eight field keys in their fixed order, stopping at the first refusal.
void writeFields(PreferencesStore& prefs, const VoiceSettingsSnapshot& snapshot) {
    using Keys = VoiceSettingsStore;
    const QString& mode = snapshot.mode();
    const std::pair<const QString&, qint64> integers[] = {
        {Keys::kMinFlushBytesKey, snapshot.minFlushBytes()},
        {Keys::kMaxFlushBytesKey, snapshot.maxFlushBytes()},
        {Keys::kOverlapBytesKey, snapshot.overlapBytes()},
        {Keys::kSilenceThresholdKey, snapshot.silenceThreshold()},
        {Keys::kSilenceFlushChunksKey, snapshot.silenceFlushChunks()},
        {Keys::kFlushIntervalMsKey, snapshot.flushIntervalMs()},
    };
    for (const auto& [prefix, value] : integers) {
        const QString key = prefix + mode;
        requireWritten(prefs.setInt(key, value), key);
    }
    const QString chunkKey = Keys::kChunkDurationKey + mode;
    requireWritten(prefs.setDouble(chunkKey, snapshot.chunkDurationSeconds()), chunkKey);
    const QString agcKey = Keys::kSystemAgcEnabledKey + mode;
    requireWritten(prefs.setBool(agcKey, snapshot.systemAgcEnabled()), agcKey);
}

}  // namespace

VoiceSettingsStore::VoiceSettingsStore(std::shared_ptr<PreferencesStore> preferences)
    : preferences_(std::move(preferences)) {}

QCoro::Task<> VoiceSettingsStore::init() {
    initialized_ = true;
    co_return;
}

PreferencesStore* VoiceSettingsStore::handle() const {
    return initialized_ ? preferences_.get() : nullptr;
}

VoiceSettingsSnapshot VoiceSettingsStore::readSnapshot(const QString& mode) const {
    const VoiceSettingsSnapshot d = VoiceSettingsSnapshot::defaults(mode);
    PreferencesStore* prefs = handle();
    if (!prefs) return d;

    const VoiceSettingsSnapshot stored(
        mode, prefs->getInt(kMinFlushBytesKey + mode).value_or(d.minFlushBytes()),
        prefs->getInt(kMaxFlushBytesKey + mode).value_or(d.maxFlushBytes()),
        prefs->getInt(kOverlapBytesKey + mode).value_or(d.overlapBytes()),
        prefs->getInt(kSilenceThresholdKey + mode).value_or(d.silenceThreshold()),
        prefs->getInt(kSilenceFlushChunksKey + mode).value_or(d.silenceFlushChunks()),
        prefs->getInt(kFlushIntervalMsKey + mode).value_or(d.flushIntervalMs()),
        prefs->getDouble(kChunkDurationKey + mode).value_or(d.chunkDurationSeconds()),
        prefs->getBool(kSystemAgcEnabledKey + mode).value_or(d.systemAgcEnabled()));
    return VoiceSettingsSnapshot::migrateLegacySnapshot(stored).value_or(stored);
}

QCoro::Task<> VoiceSettingsStore::writeSnapshot(VoiceSettingsSnapshot snapshot) {
    PreferencesStore* prefs = handle();
    if (!prefs) co_return;
    writeFields(*prefs, snapshot);
}

std::optional<VoiceSettingsSnapshot> VoiceSettingsStore::readLastApplied(
    const QString& mode) const {
    PreferencesStore* prefs = handle();
    if (!prefs) return std::nullopt;
    const std::optional<QString> text = prefs->getString(kLastAppliedKey + mode);
    if (!text || text->trimmed().isEmpty()) return std::nullopt;
    return VoiceSettingsSnapshot::tryParseJson(*text);
}

QCoro::Task<> VoiceSettingsStore::writeLastApplied(VoiceSettingsSnapshot snapshot) {
    PreferencesStore* prefs = handle();
    if (!prefs) co_return;
    const QString key = kLastAppliedKey + snapshot.mode();
    requireWritten(prefs->setString(key, snapshot.toJsonString()), key);
}

}  // namespace tarvex
