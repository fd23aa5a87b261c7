// What the main window does for the calls its subwindows send (those it does not handle itself).
#include "app/preferences/tts_service.h"
#include "app/preferences/tts_settings_store.h"
#include "app/preferences/voice_settings_snapshot.h"
#include "app/session/interview_view_model.h"
#include "app/windowing/main_window_calls.h"
#include "app/windowing/multi_window_service.h"
#include "app/windowing/window_call_vocabulary.h"

namespace tarvex {

namespace {

bool is(const QString& method, const char* name) {
    return method == QLatin1String(name);
}

}  // namespace

QCoro::Task<Value> MultiWindowService::handleCallFromOtherWindow(QString method, Value argument) {
    QPointer<MultiWindowService> self(this);
    QPointer<InterviewViewModel> model = viewModel_;
    if (!model) co_return Value();
    const Value ok(calls::kOk);

    // ---- state and selections ----
    if (is(method, calls::kGetState)) co_return Value(stateJson());
    if (is(method, calls::kSetAppMode)) {
        const bool whisper = calls::textArgument(argument) == QLatin1String("whisper");
        co_await model->setAppMode(whisper ? AppMode::whisper : AppMode::interview);
        co_return ok;
    }
    if (is(method, calls::kSetLanguage)) {
        model->setSelectedLanguage(calls::textArgument(argument));
        co_return ok;
    }
    if (is(method, calls::kSetModel)) {
        model->setSelectedModel(calls::textArgument(argument));
        co_await pushStateToWindows();
        co_return ok;
    }
    if (is(method, calls::kSetSttModel)) {
        model->setSelectedSTTModel(calls::textArgument(argument));
        co_return ok;
    }
    if (is(method, calls::kSetSystemAudioEnabled)) {
        model->setSystemAudioEnabled(calls::boolArgument(argument));
        co_return ok;
    }

    // ---- windows ----
    if (is(method, calls::kOpenVoiceSettings)) {
        co_await openVoiceSettings();
        co_return ok;
    }
    if (is(method, calls::kOpenTtsSettings)) {
        co_await openTtsSettings();
        co_return ok;
    }
    if (is(method, calls::kOpenHotkeysSettings)) {
        co_await openHotkeysSettings();
        co_return ok;
    }
    if (is(method, calls::kCloseTtsSettings)) {
        co_await closeIfOpen();
        co_return ok;
    }
    if (is(method, calls::kPermissionsMicrophone)) {
        co_await openSystemSettings(QStringLiteral("microphone"));
        co_return ok;
    }
    if (is(method, calls::kPermissionsScreenRecording)) {
        co_await openSystemSettings(QStringLiteral("screen"));
        co_return ok;
    }
    if (is(method, calls::kPermissionsAccessibility)) {
        co_await openSystemSettings(QStringLiteral("accessibility"));
        co_return ok;
    }
    if (is(method, calls::kSubwindowMoved)) co_return onSubwindowMoved(argument);
    if (is(method, calls::kSubwindowHidden)) {
        if (!argument.isMap()) co_return Value(calls::kBadArgs);
        const Value* name = argument.toMap().find(QStringLiteral("kind"));
        const WindowKind kind =
            windowKindFromName(name ? calls::textArgument(*name) : QString())
                .value_or(WindowKind::main);
        if (kind != WindowKind::main) openKinds_.erase(kind);
        co_return ok;
    }

    // ---- speech output, résumé and job ----
    if (method.startsWith(QLatin1String("tarvex.tts.")))
        co_return co_await handleTtsCall(method, argument);
    if (method.startsWith(QLatin1String("tarvex.prompt_sources.")))
        co_return co_await handlePromptSourcesCall(method, argument);

    // ---- recognition tuning ----
    if (is(method, calls::kVoiceApply)) {
        const auto record = VoiceSettingsSnapshot::tryFromJson(jsonFromValue(argument));
        if (!argument.isMap() || !record) co_return Value(calls::kBadArgs);
        co_await model->applyVoiceSettings(*record);
        if (!self) co_return ok;
        co_await pushStateToWindows();
        co_return ok;
    }
    co_return Value();
}

QCoro::Task<Value> MultiWindowService::handleTtsCall(const QString& method,
                                                     const Value& argument) {
    QPointer<MultiWindowService> self(this);
    TtsSettingsStore* store = services_.ttsSettings;
    TtsService* tts = services_.tts;
    if (!store || !tts) co_return Value();
    const Value ok(calls::kOk);
    const QString answer = currentAnswer();
    const bool hasAnswer = !answer.trimmed().isEmpty();

    if (is(method, calls::kTtsRefreshVoices)) {
        co_await tts->refreshVoicesBestEffort();
        if (self) co_await pushStateToWindows();
        co_return ok;
    }
    if (is(method, calls::kTtsSetEnabled)) {
        const bool enabled = calls::boolArgument(argument);
        co_await store->setEnabled(enabled);
        const TtsSettingsSnapshot settings = store->readSnapshot();
        // The switch shows the new value at once, and the caller goes on (the answer window
        // opens the speech-output window next) while the answer is read.
        if (self) co_await pushStateToWindows();
        if (!self) co_return ok;
        if (enabled && hasAnswer)
            readAloud(answer, settings);
        else if (!enabled)
            co_await tts->stop();
        co_return ok;
    }
    if (is(method, calls::kTtsSetGender)) {
        const TtsGender gender = ttsGenderFromRaw(calls::textArgument(argument));
        co_await store->setGender(gender);
        TtsSettingsSnapshot settings = store->readSnapshot();
        const QString stored = settings.voiceIdFor(gender).trimmed();
        const auto voice = TtsService::voiceMapFromId(tts->ttsVoices(), stored);
        if (stored.isEmpty() || !voice || !TtsService::looksLikeGender(*voice, gender)) {
            const QString fallback = TtsService::defaultVoiceIdForGender(tts->ttsVoices(), gender);
            if (!fallback.isEmpty()) {
                co_await store->setVoiceId(gender, fallback);
                settings = store->readSnapshot();
            }
        }
        if (self) co_await pushStateToWindows();
        if (!self) co_return ok;
        if (settings.enabled() && hasAnswer)
            readAloud(answer, settings);
        else
            co_await tts->applySettings(settings);
        co_return ok;
    }
    if (is(method, calls::kTtsSetVoice)) {
        if (!argument.isMap()) co_return Value(calls::kBadArgs);
        const ValueMap& map = argument.toMap();
        const Value* genderValue = map.find(QStringLiteral("gender"));
        const Value* idValue = map.find(QStringLiteral("voiceId"));
        const TtsGender gender =
            ttsGenderFromRaw(genderValue ? calls::textArgument(*genderValue) : QString());
        const QString voiceId = idValue ? calls::textArgument(*idValue) : QString();
        co_await store->setVoiceId(gender, voiceId);
        const TtsSettingsSnapshot settings = store->readSnapshot();
        const bool active = gender == settings.gender();
        if (self) co_await pushStateToWindows();
        if (!self) co_return ok;
        if (settings.enabled() && active && hasAnswer) {
            readAloud(answer, settings);
        } else {
            std::optional<QString> voiceOverride =
                active ? std::optional<QString>(voiceId) : std::nullopt;
            co_await tts->applySettings(settings, std::move(voiceOverride));
        }
        co_return ok;
    }
    if (is(method, calls::kTtsSetRate) || is(method, calls::kTtsSetVolume)) {
        const std::optional<double> value = calls::numberArgument(argument);
        if (!value) co_return Value(calls::kBadArgs);
        if (is(method, calls::kTtsSetRate))
            co_await store->setRate(*value);
        else
            co_await store->setVolume(*value);
        co_await tts->applySettings(store->readSnapshot());
        if (self) co_await pushStateToWindows();
        co_return ok;
    }
    if (is(method, calls::kTtsStop)) {
        co_await tts->stop();
        co_return ok;
    }
    co_return Value();
}

QCoro::Task<Value> MultiWindowService::handlePromptSourcesCall(const QString& method,
                                                               const Value& argument) {
    QPointer<MultiWindowService> self(this);
    QPointer<InterviewViewModel> model = viewModel_;
    const Value ok(calls::kOk);
    if (is(method, calls::kAttachResumePdfPath)) {
        co_await model->attachResumePdfPath(calls::textArgument(argument));
    } else if (is(method, calls::kAttachResumePdfBytes)) {
        if (!argument.isMap()) co_return Value(calls::kBadArgs);
        const ValueMap& map = argument.toMap();
        const Value* nameValue = map.find(QStringLiteral("name"));
        const QString name = nameValue ? calls::textArgument(*nameValue) : QString();
        const Value* bytes = map.find(QStringLiteral("bytes"));
        if (bytes && bytes->isBytes()) {
            co_await model->attachResumePdfBytes(bytes->toBytes(), name);
        } else if (bytes && bytes->isString()) {
            try {
                const auto decoded = QByteArray::fromBase64Encoding(
                    bytes->toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
                if (!decoded) co_return Value(calls::kBadBytes);
                co_await model->attachResumePdfBytes(decoded.decoded, name);
                if (self) co_await pushStateToWindows();
            } catch (...) {
                co_return Value(calls::kBadBytes);
            }
            co_return ok;
        } else {
            co_return Value(calls::kBadBytes);
        }
    } else if (is(method, calls::kClearResume)) {
        co_await model->clearResumeAttachment();
    } else if (is(method, calls::kAttachJobUrl)) {
        co_await model->attachJobUrl(calls::textArgument(argument));
    } else if (is(method, calls::kClearJob)) {
        co_await model->clearJobAttachment();
    } else {
        co_return Value();
    }
    if (self) co_await pushStateToWindows();
    co_return ok;
}

}  // namespace tarvex
