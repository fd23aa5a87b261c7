#pragma once

#include "app/preferences/tts_voices.h"
#include "app/preferences/voice_settings_snapshot.h"
#include "app/session/conversation.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>

namespace tarvex {

// The prompt sources as the snapshot describes them; a missing or wrong-typed member reads as
// empty, zero or false.
struct PromptSourcesState {
    QString resumeFileName;
    qint64 resumeChars = 0;
    QString jobUrl;
    qint64 jobChars = 0;
    bool isBusy = false;
    QString status;
    QString error;
};

// The speech output settings as pushed. Each member is read on its own: a text member that is
// not a string shows its JSON, a number may come as text; what is missing keeps the default
// (rate and volume: none, the screen has its own).
struct TtsState {
    bool enabled = false;
    QString gender = QStringLiteral("female");
    QString maleVoiceId;
    QString femaleVoiceId;
    std::optional<double> rate;
    std::optional<double> volume;
};

// A typed, read-only view of a state snapshot the main window pushed. Every accessor tolerates
// a missing member or one of the wrong type and gives the empty value (false, "", 0, none).
// Implicit from the parsed object so a literal object reads as a state.
class StateView {
public:
    StateView() = default;
    // Anything but an object reads as an empty state.
    StateView(nlohmann::ordered_json snapshot);  // NOLINT(google-explicit-constructor)

    // Whether any member is there (an empty state comes before the first push).
    bool isEmpty() const { return json_.empty(); }
    // The object the view reads.
    const nlohmann::ordered_json& json() const { return json_; }

    bool isSignedIn() const;
    // "interview" or "whisper" (dictation) as the main window names it; "" when missing.
    QString appMode() const;
    bool isDictationMode() const;
    bool isInterviewActive() const;
    bool isWhisperDictationActive() const;
    bool isAnswerLoading() const;
    QString statusMessage() const;
    QString selectedLanguage() const;
    QString selectedModel() const;
    // None when missing or not a string (an empty string is a choice).
    std::optional<QString> selectedSttModel() const;
    bool systemAudioEnabled() const;
    bool isSystemAudioActive() const;
    QString transcriptText() const;
    QString currentAnswer() const;
    QString lastAnswerModelUsed() const;
    // What the server says wrote the answer; empty when it did not say.
    QString answeredBy() const;
    QString lastDictationText() const;

    // The voice settings active in a mode (VoiceSettingsSnapshot::kInterviewMode or
    // kDictationMode), and the last ones applied there; none when missing or unreadable.
    std::optional<VoiceSettingsSnapshot> voiceSettings(const QString& mode) const;
    std::optional<VoiceSettingsSnapshot> lastAppliedVoiceSettings(const QString& mode) const;

    // The shown text of an action's binding ("hotkeys" -> action name -> "display").
    QString hotkeyDisplay(const QString& actionName) const;

    // Whether stopped interviews are kept; on when missing.
    bool keepConversations() const;
    // The kept conversations, newest first; entries that are not objects are skipped.
    std::vector<ConversationSummary> conversations() const;
    // Where a damaged file of kept conversations was put aside; "" when none.
    QString conversationsSetAside() const;

    PromptSourcesState promptSources() const;
    TtsState tts() const;

    // The synthesiser's voices; entries that are not objects are skipped, members that are not
    // strings show their JSON. Empty when the window was not sent the list.
    TtsVoiceList ttsVoices() const;
    // Changes whenever the voice list does, so a screen rebuilds its rows only for a new list.
    std::size_t ttsVoicesFingerprint() const;

private:
    nlohmann::ordered_json json_ = nlohmann::ordered_json::object();
};

}  // namespace tarvex
