#pragma once

#include <QString>

#include <nlohmann/json.hpp>

namespace tarvex {

class AuthTokenStore;
class ConversationHistory;
class HotkeySettingsStore;
class InterviewViewModel;
class TtsService;
class TtsSettingsStore;
class VoiceSettingsStore;

// Where the state that every subwindow shows comes from. The stores are read anew for each
// snapshot; without a model the snapshot is empty.
struct StateSources {
    const InterviewViewModel* model = nullptr;
    const AuthTokenStore* tokens = nullptr;
    const VoiceSettingsStore* voiceSettings = nullptr;
    const HotkeySettingsStore* hotkeys = nullptr;
    const TtsSettingsStore* ttsSettings = nullptr;
    const TtsService* tts = nullptr;
    // Reading the list may open the store's file, hence not const.
    ConversationHistory* conversations = nullptr;
};

// Builds the state snapshot and its compact JSON text. The synthesiser's voice list can hold
// thousands of entries and changes only when it is refreshed, so its text is encoded once per
// list and spliced into every snapshot text after that.
class StateSnapshotEncoder {
public:
    // Every key but "ttsVoices", in snapshot order.
    static nlohmann::ordered_json buildWithoutVoices(const StateSources& sources);
    // The whole snapshot as an object (used where a value, not text, is wanted).
    nlohmann::ordered_json build(const StateSources& sources);
    // The whole snapshot as compact JSON text; "{}" without a model. Without the voices, it
    // lacks only "ttsVoices": what every window but the speech-output one is sent.
    enum class Voices { included, left_out };
    QString encode(const StateSources& sources, Voices voices = Voices::included);

private:
    const std::string& voicesJson(const TtsService* tts);

    quint64 voicesRevision_ = 0;
    bool voicesCached_ = false;
    std::string voicesJson_ = "[]";
};

}  // namespace tarvex
