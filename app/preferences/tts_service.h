#pragma once

#include "app/preferences/tts_settings_snapshot.h"
#include "app/preferences/tts_voices.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace tarvex {

class SpeechSynthesizer;

// Reads answers aloud with the system's synthesiser. Only the main window's
// instance is initialised and speaks; the voice operations are static so the
// speech output window can use them on the list it receives. Every synthesiser
// failure is swallowed: speech output never disturbs the rest of the program.
class TtsService {
public:
    explicit TtsService(std::unique_ptr<SpeechSynthesizer> synthesizer);
    ~TtsService();
    TtsService(const TtsService&) = delete;
    TtsService& operator=(const TtsService&) = delete;

    bool isInitialized() const { return initialized_; }
    // Empty until init; changes only at init and on refresh.
    const TtsVoiceList& ttsVoices() const { return ttsVoices_; }
    // Moves on whenever the voice list is replaced, so encodings of it can be kept until then.
    quint64 voicesRevision() const { return voicesRevision_; }

    // Once: asks the synthesiser to complete a speak request only at the end
    // of the utterance, then reads the voice list. Later calls do nothing.
    QCoro::Task<> init();
    // Rebuilds the voice list from the synthesiser: unchanged when the answer
    // is not a list, empty when asking fails.
    QCoro::Task<> refreshVoicesBestEffort();
    // Called after the synthesiser has reported new voices and the list was rebuilt from them
    // (a synthesiser may know its voices only a while after init).
    void setVoicesChangedListener(std::function<void()> listener) {
        voicesChanged_ = std::move(listener);
    }
    // Volume, rate (both clamped) and voice to the synthesiser. The voice is
    // overrideVoiceId when given, else the active gender's chosen id; an id
    // that matches no known voice leaves the synthesiser's voice as it was.
    QCoro::Task<> applySettings(TtsSettingsSnapshot settings,
                                std::optional<QString> overrideVoiceId = std::nullopt);
    // Stops whatever is being read, then reads the trimmed text and returns
    // once that reading has ended, been stopped or failed. A blank text does
    // nothing at all, so it does not interrupt the current reading.
    QCoro::Task<> speak(QString text, TtsSettingsSnapshot settings);
    QCoro::Task<> stop();

    // The voice to store for `gender` when the user switches to it: nothing while `storedId`
    // names a known voice that looks like the gender, else the gender's default voice (nothing
    // as well when the list offers none).
    std::optional<QString> voiceReplacingStoredForGender(TtsGender gender,
                                                         const QString& storedId) const;

    static QString voiceIdFromMap(const TtsVoice& voice) { return tarvex::voiceIdFromMap(voice); }
    static std::optional<TtsVoice> voiceMapFromId(const TtsVoiceList& voices, const QString& id) {
        return tarvex::voiceMapFromId(voices, id);
    }
    static bool looksLikeGender(const TtsVoice& voice, TtsGender gender) {
        return tarvex::looksLikeGender(voice, gender);
    }
    static TtsVoiceList voicesForGender(const TtsVoiceList& voices, TtsGender gender) {
        return tarvex::voicesForGender(voices, gender);
    }
    static QString defaultVoiceIdForGender(const TtsVoiceList& voices, TtsGender gender) {
        return tarvex::defaultVoiceIdForGender(voices, gender);
    }

private:
    void stopQuietly();
    void readVoicesBestEffort();

    std::unique_ptr<SpeechSynthesizer> synthesizer_;
    bool initialized_ = false;
    TtsVoiceList ttsVoices_;
    quint64 voicesRevision_ = 0;
    std::function<void()> voicesChanged_;
};

}  // namespace tarvex
