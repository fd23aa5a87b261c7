#include "subwindow_call_router.h"

#include "app/preferences/tts_service.h"
#include "app/preferences/tts_settings_store.h"
#include "app/preferences/voice_settings_snapshot.h"
#include "app/session/conversation_history.h"
#include "app/session/interview_view_model.h"
#include "app/support/exception_text.h"
#include "app/support/log_categories.h"
#include "app/windowing/main_window_calls.h"
#include "app/windowing/multi_window_service.h"
#include "app/windowing/run_detached.h"
#include "app/windowing/subwindow_placement_follower.h"
#include "app/windowing/window_call_vocabulary.h"

namespace tarvex {

namespace {

bool is(const QString& method, const char* name) {
    return method == QLatin1String(name);
}

}  // namespace

SubwindowCallRouter::SubwindowCallRouter(Services services) : services_(std::move(services)) {}

QCoro::Task<Value> SubwindowCallRouter::handle(QString method, Value argument) {
    // The router lives as long as the subwindow manager that owns it.
    QPointer<MultiWindowService> self = services_.windows;
    if (!self) co_return Value();
    MultiWindowService* windows = self.data();
    QPointer<InterviewViewModel> model = windows->viewModel();
    if (!model) co_return Value();
    const Value ok(calls::kOk);

    // ---- state and selections ----
    if (is(method, calls::kGetState)) co_return Value(windows->stateJson());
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
        co_await windows->pushStateToWindows();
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
    struct Opening {
        const char* method;
        WindowKind kind;
    };
    static constexpr Opening kOpenings[] = {
        {calls::kOpenVoiceSettings, WindowKind::voiceSettings},
        {calls::kOpenTtsSettings, WindowKind::ttsSettings},
        {calls::kOpenHotkeysSettings, WindowKind::hotkeysSettings},
    };
    for (const Opening& opening : kOpenings) {
        if (!is(method, opening.method)) continue;
        co_await windows->open(opening.kind);
        co_return ok;
    }
    if (is(method, calls::kCloseTtsSettings)) {
        co_await windows->closeIfOpen();
        co_return ok;
    }
    // The system's privacy pages, by the section each call names.
    struct PrivacyPage {
        const char* method;
        const char* section;
    };
    static constexpr PrivacyPage kPrivacyPages[] = {
        {calls::kPermissionsMicrophone, "microphone"},
        {calls::kPermissionsScreenRecording, "screen"},
        {calls::kPermissionsAccessibility, "accessibility"},
    };
    for (const PrivacyPage& page : kPrivacyPages) {
        if (!is(method, page.method)) continue;
        co_await windows->openSystemSettings(QString::fromLatin1(page.section));
        co_return ok;
    }
    if (is(method, calls::kSubwindowMoved)) co_return onSubwindowMoved(argument);
    if (is(method, calls::kSubwindowHidden)) co_return onSubwindowHidden(argument);

    // ---- speech output, résumé and job ----
    if (method.startsWith(QLatin1String("tarvex.tts.")))
        co_return co_await handleTtsCall(std::move(method), std::move(argument));
    if (method.startsWith(QLatin1String("tarvex.prompt_sources.")))
        co_return co_await handlePromptSourcesCall(std::move(method), std::move(argument));
    if (method.startsWith(QLatin1String("tarvex.conversations.")))
        co_return co_await handleConversationsCall(std::move(method), std::move(argument));

    // ---- recognition tuning ----
    if (is(method, calls::kVoiceApply)) {
        const auto record = VoiceSettingsSnapshot::tryFromJson(jsonFromValue(argument));
        if (!argument.isMap() || !record) co_return Value(calls::kBadArgs);
        co_await model->applyVoiceSettings(*record);
        if (!self) co_return ok;
        co_await windows->pushStateToWindows();
        co_return ok;
    }
    co_return Value();
}

QCoro::Task<Value> SubwindowCallRouter::handleTtsCall(QString method, Value argument) {
    QPointer<MultiWindowService> self = services_.windows;
    if (!self) co_return Value();
    MultiWindowService* windows = self.data();
    TtsSettingsStore* store = services_.ttsSettings;
    TtsService* tts = services_.tts;
    if (!store || !tts) co_return Value();
    const Value ok(calls::kOk);
    const QString answer = currentAnswer();
    const bool hasAnswer = !answer.trimmed().isEmpty();

    if (is(method, calls::kTtsRefreshVoices)) {
        co_await tts->refreshVoicesBestEffort();
        if (self) co_await windows->pushStateToWindows();
        co_return ok;
    }
    if (is(method, calls::kTtsSetEnabled)) {
        const bool enabled = calls::boolArgument(argument);
        co_await store->setEnabled(enabled);
        const TtsSettingsSnapshot settings = store->readSnapshot();
        // The switch shows the new value at once, and the caller goes on (the answer window
        // opens the speech-output window next) while the answer is read.
        if (self) co_await windows->pushStateToWindows();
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
        if (const auto replacement =
                tts->voiceReplacingStoredForGender(gender, settings.voiceIdFor(gender))) {
            co_await store->setVoiceId(gender, *replacement);
            settings = store->readSnapshot();
        }
        if (self) co_await windows->pushStateToWindows();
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
        if (self) co_await windows->pushStateToWindows();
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
        if (self) co_await windows->pushStateToWindows();
        co_return ok;
    }
    if (is(method, calls::kTtsStop)) {
        co_await tts->stop();
        co_return ok;
    }
    co_return Value();
}

QCoro::Task<Value> SubwindowCallRouter::handlePromptSourcesCall(QString method, Value argument) {
    QPointer<MultiWindowService> self = services_.windows;
    if (!self) co_return Value();
    MultiWindowService* windows = self.data();
    QPointer<InterviewViewModel> model = windows->viewModel();
    if (!model) co_return Value();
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
                if (self) co_await windows->pushStateToWindows();
            } catch (...) {
                qCWarning(lcWindowing).noquote()
                    << "[multi_window] attaching the résumé's bytes failed: " +
                           exceptionText(std::current_exception());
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
    if (self) co_await windows->pushStateToWindows();
    co_return ok;
}

QCoro::Task<Value> SubwindowCallRouter::handleConversationsCall(QString method, Value argument) {
    QPointer<MultiWindowService> self = services_.windows;
    ConversationHistory* history = services_.conversations;
    if (!self || !history) co_return Value();
    const Value ok(calls::kOk);
    const auto id = [&argument]() -> std::optional<qint64> {
        if (argument.isInt32() || argument.isInt64()) return argument.toInt64();
        return std::nullopt;
    };
    if (is(method, calls::kConversationsOpen)) {
        if (!id()) co_return Value(calls::kBadArgs);
        const auto conversation = history->store().open(*id());
        if (!conversation) co_return Value(calls::kNotFound);
        co_return valueFromJson(conversation->toJson());
    }
    if (is(method, calls::kConversationsDelete)) {
        if (!id()) co_return Value(calls::kBadArgs);
        const bool removed = history->store().remove(*id());
        co_await self->pushStateToWindows();
        co_return removed ? ok : Value(calls::kNotFound);
    }
    if (is(method, calls::kConversationsDeleteAll)) {
        history->store().removeAll();
        co_await self->pushStateToWindows();
        co_return ok;
    }
    if (is(method, calls::kConversationsSetKeeping)) {
        if (!argument.isBool()) co_return Value(calls::kBadArgs);
        history->setKeeping(argument.toBool());
        co_await self->pushStateToWindows();
        co_return ok;
    }
    co_return Value();
}

Value SubwindowCallRouter::onSubwindowMoved(const Value& argument) {
    if (!argument.isMap()) return Value(calls::kBadArgs);
    const ValueMap& map = argument.toMap();
    const Value* x = map.find(QStringLiteral("x"));
    const Value* y = map.find(QStringLiteral("y"));
    if (!x || !y) return Value(calls::kBadArgs);
    const auto isNumber = [](const Value* v) {
        return v->isInt32() || v->isInt64() || v->isDouble();
    };
    // A present coordinate that is no number is a broken sender: the call fails.
    if (!isNumber(x) || !isNumber(y))
        throw std::invalid_argument("tarvex.subwindow.moved: x and y must be numbers");
    const Value* kindValue = map.find(QStringLiteral("kind"));
    const WindowKind kind =
        windowKindFromName(kindValue ? calls::textArgument(*kindValue) : QString())
            .value_or(WindowKind::profile);
    const double px = x->isDouble() ? x->toDouble() : double(x->toInt64());
    const double py = y->isDouble() ? y->toDouble() : double(y->toInt64());
    if (services_.placement) services_.placement->adoptUserMove(kind, QPointF(px, py));
    return Value(calls::kOk);
}

Value SubwindowCallRouter::onSubwindowHidden(const Value& argument) {
    if (!argument.isMap()) return Value(calls::kBadArgs);
    const Value* name = argument.toMap().find(QStringLiteral("kind"));
    const WindowKind kind = windowKindFromName(name ? calls::textArgument(*name) : QString())
                                .value_or(WindowKind::main);
    if (descriptor(kind).subwindow) services_.windows->markHidden(kind);
    return Value(calls::kOk);
}

QString SubwindowCallRouter::currentAnswer() const {
    const InterviewViewModel* model = services_.windows ? services_.windows->viewModel() : nullptr;
    return model ? model->currentAnswer() : QString();
}

void SubwindowCallRouter::readAloud(QString text, TtsSettingsSnapshot settings) {
    if (!services_.tts) return;
    // Not awaited: the reading lasts as long as the answer, and nobody waits for its end.
    runDetached(services_.tts->speak(std::move(text), std::move(settings)), "reading aloud");
}

}  // namespace tarvex
