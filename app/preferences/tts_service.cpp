#include "tts_service.h"

#include "app/platform/tts/speech_synthesizer.h"

#include <exception>
#include <utility>

namespace tarvex {

TtsService::TtsService(std::unique_ptr<SpeechSynthesizer> synthesizer)
    : synthesizer_(std::move(synthesizer)) {
    synthesizer_->setVoicesChangedHandler([this] {
        readVoicesBestEffort();
        if (voicesChanged_) voicesChanged_();
    });
}

TtsService::~TtsService() = default;

QCoro::Task<> TtsService::init() {
    if (initialized_) co_return;
    initialized_ = true;
    try {
        co_await synthesizer_->prepare();
    } catch (const std::exception&) {
        // A synthesiser that cannot start says so again at its first request.
    }
    try {
        synthesizer_->setAwaitSpeakCompletion(true);
    } catch (const std::exception&) {
    }
    co_await refreshVoicesBestEffort();
}

QCoro::Task<> TtsService::refreshVoicesBestEffort() {
    readVoicesBestEffort();
    co_return;
}

void TtsService::readVoicesBestEffort() {
    try {
        const Value answer = synthesizer_->voices();
        if (auto voices = normalizeVoiceList(answer)) {
            ttsVoices_ = std::move(*voices);
            ++voicesRevision_;
        }
    } catch (const std::exception&) {
        ttsVoices_.clear();
        ++voicesRevision_;
    }
}

QCoro::Task<> TtsService::applySettings(TtsSettingsSnapshot settings,
                                        std::optional<QString> overrideVoiceId) {
    co_await init();
    try {
        synthesizer_->setVolume(TtsSettingsSnapshot::clampVolume(settings.volume()));
    } catch (const std::exception&) {
    }
    try {
        synthesizer_->setSpeechRate(TtsSettingsSnapshot::clampRate(settings.rate()));
    } catch (const std::exception&) {
    }

    const QString id = overrideVoiceId.value_or(settings.voiceIdFor(settings.gender())).trimmed();
    if (ttsVoices_.isEmpty() || id.isEmpty()) co_return;
    const std::optional<TtsVoice> voice = voiceMapFromId(ttsVoices_, id);
    if (!voice) co_return;

    QMap<QString, QString> selection;
    const QString name = voice->value(QStringLiteral("name")).trimmed();
    const QString locale = voice->value(QStringLiteral("locale")).trimmed();
    if (!name.isEmpty()) selection.insert(QStringLiteral("name"), name);
    if (!locale.isEmpty()) selection.insert(QStringLiteral("locale"), locale);
    if (selection.isEmpty()) co_return;
    try {
        synthesizer_->setVoice(std::move(selection));
    } catch (const std::exception&) {
    }
}

QCoro::Task<> TtsService::speak(QString text, TtsSettingsSnapshot settings) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) co_return;
    co_await init();
    // Named, not a default-argument temporary: GCC 12 mishandles those in co_await.
    std::optional<QString> noOverride;
    co_await applySettings(std::move(settings), std::move(noOverride));
    stopQuietly();
    try {
        co_await synthesizer_->speak(trimmed);
    } catch (const std::exception&) {
    }
}

QCoro::Task<> TtsService::stop() {
    stopQuietly();
    co_return;
}

std::optional<QString> TtsService::voiceReplacingStoredForGender(TtsGender gender,
                                                                 const QString& storedId) const {
    const QString stored = storedId.trimmed();
    const auto voice = voiceMapFromId(ttsVoices_, stored);
    if (!stored.isEmpty() && voice && looksLikeGender(*voice, gender)) return std::nullopt;
    const QString fallback = defaultVoiceIdForGender(ttsVoices_, gender);
    if (fallback.isEmpty()) return std::nullopt;
    return fallback;
}

void TtsService::stopQuietly() {
    try {
        synthesizer_->stop();
    } catch (const std::exception&) {
    }
}

}  // namespace tarvex
