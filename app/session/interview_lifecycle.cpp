// Starting and stopping interviews and dictations, and the user's choices while they run.
#include "app/session/interview_view_model.h"

#include "app/audio/mic_capture_service.h"
#include "app/audio/system_audio_capture_service.h"
#include "app/preferences/voice_settings_store.h"
#include "app/server_link/auth_token_store.h"
#include "app/server_link/tarvex_ws_client.h"
#include "app/session/conversation_history.h"
#include "app/session/interview_texts.h"
#include "app/session/session_log.h"
#include "app/support/callback_awaiter.h"
#include "app/support/exception_text.h"
#include "app/support/try_await.h"

#include <QPointer>
#include <QTimer>

namespace tarvex {

namespace texts = interview_texts;

namespace {

// A capture that does not stop is left behind; the session goes on, so the failure is only logged.
void logStopFailure(const char* what, const TryResult<>& result) {
    if (!result.ok())
        qCDebug(lcSession).noquote()
            << QStringLiteral("[interview] %1 stop failed: ").arg(QLatin1String(what)) +
                   exceptionText(result.error);
}

}  // namespace

// What tells an interview start from a dictation start.
struct InterviewViewModel::StartPlan {
    // The activity's flag: cleared when the connection fails.
    bool* activeFlag;
    // The mode's recognition settings, read when they are used.
    const VoiceSettingsSnapshot* settings;
    QString sttMode;
    // An interview counts as running while its microphone starts, so that its first chunks are
    // not lost, and it starts with empty mixing queues; a dictation sets its flag once the
    // microphone runs.
    bool activeDuringMicStart;
    QString micFailedPrefix;
    QString micFailedReason;
};

bool InterviewViewModel::signInRequired() {
    if (services_.tokens->isSignedIn()) return false;
    errorMessage_ = texts::kSignInRequired;
    statusMessage_ = texts::kReady;
    notify();
    return true;
}

QCoro::Task<> InterviewViewModel::ensureConnected() {
    co_await services_.ws->connect();
}

QCoro::Task<bool> InterviewViewModel::startListening(StartPlan plan) {
    QPointer<InterviewViewModel> self(this);
    const quint64 generation = activityGeneration_;
    auto connecting = tryAwait(ensureConnected());
    const TryResult<> connected = co_await std::move(connecting);
    // Stopped or switched while connecting: this start is over, whatever the link did.
    if (!self || generation != activityGeneration_) co_return false;
    if (!connected.ok()) {
        *plan.activeFlag = false;
        statusMessage_ = texts::kError;
        errorMessage_ = texts::kConnectFailedPrefix + exceptionText(connected.error);
        notify();
        co_return false;
    }

    applyVoiceSettingsToServer(*plan.settings);
    if (plan.activeDuringMicStart) {
        mixer_.clearQueues();
        *plan.activeFlag = true;
    }
    MicCaptureService::ChunkCallback onChunk = [self, mode = plan.sttMode](QByteArray chunk) {
        if (self) self->handleMicChunk(chunk, mode);
    };
    MicCaptureService::StreamErrorCallback onMicError = [self,
                                                         generation](std::exception_ptr error) {
        if (self) self->onMicrophoneFailed(generation, error);
    };
    auto starting =
        tryAwait(services_.mic->start(std::move(onChunk), *plan.settings, std::move(onMicError)));
    const TryResult<> started = co_await std::move(starting);
    if (!self) co_return false;
    if (generation != activityGeneration_) {
        // A stop has turned the microphone off and closed the link already; a mode change has
        // not. Either way nothing runs now that would need them.
        if (!isInterviewActive_ && !isWhisperDictationActive_) {
            co_await services_.mic->stop();
            if (!self) co_return false;
            co_await services_.ws->disconnect();
        }
        co_return false;
    }
    if (!started.ok()) {
        if (plan.activeDuringMicStart) *plan.activeFlag = false;
        errorMessage_ = plan.micFailedPrefix + exceptionText(started.error);
        statusMessage_ = texts::kError;
        notify();
        co_await services_.ws->disconnect(plan.micFailedReason);
        co_return false;
    }
    co_return true;
}

void InterviewViewModel::onMicrophoneFailed(quint64 generation, std::exception_ptr error) {
    const QString reason = exceptionText(error);
    qCDebug(lcSession).noquote() << QStringLiteral("[interview] microphone failed: ") + reason;
    if (generation != activityGeneration_) return;
    if (!isInterviewActive_ && !isWhisperDictationActive_) return;
    stopAfterMicrophoneFailure(reason);
}

QCoro::Task<> InterviewViewModel::stopAfterMicrophoneFailure(QString reason) {
    const QString closeReason = isWhisperDictationActive_ ? QStringLiteral("dictation_mic_failed")
                                                          : QStringLiteral("mic_failed");
    co_await stopAfterFailure(texts::kMicFailedPrefix + reason, closeReason);
}

QCoro::Task<> InterviewViewModel::onSignInRefused() {
    QPointer<InterviewViewModel> self(this);
    const QString noReason;
    co_await stopAfterFailure(texts::kSignInExpired, noReason);
    if (!self) co_return;
    // A token the server refuses is of no further use; without it the profile offers sign-in.
    co_await services_.tokens->clearToken();
    if (!self) co_return;
    notify();
    emit signInExpired();
}

QCoro::Task<> InterviewViewModel::stopAfterFailure(QString error, QString closeReason) {
    ++activityGeneration_;
    isInterviewActive_ = false;
    isWhisperDictationActive_ = false;
    isAnswerLoading_ = false;
    errorMessage_ = error;
    errorFromLink_ = false;
    statusMessage_ = texts::kError;
    notify();

    // Like a stop, this must not overlap a new start.
    const bool ownsPrimaryAction = !primaryActionRunning_;
    primaryActionRunning_ = true;
    QPointer<InterviewViewModel> self(this);
    co_await stopCaptures();
    if (!self) co_return;
    mixer_.clearQueues();
    co_await services_.ws->disconnect(closeReason);
    if (!self) co_return;
    if (ownsPrimaryAction) primaryActionRunning_ = false;
}

QCoro::Task<> InterviewViewModel::togglePrimaryAction() {
    // A start waits for the connection and the microphone; a second press meanwhile must not
    // start a second capture, so it is ignored until the first action has finished.
    if (primaryActionRunning_) co_return;
    primaryActionRunning_ = true;
    QPointer<InterviewViewModel> self(this);
    auto running = tryAwait(runPrimaryAction());
    const TryResult<> ran = co_await std::move(running);
    if (!self) co_return;
    primaryActionRunning_ = false;
    if (ran.ok()) co_return;
    isInterviewActive_ = false;
    isWhisperDictationActive_ = false;
    isAnswerLoading_ = false;
    statusMessage_ = texts::kError;
    errorMessage_ = texts::kActionFailedPrefix + exceptionText(ran.error);
    notify();
}

QCoro::Task<> InterviewViewModel::runPrimaryAction() {
    if (appMode_ == AppMode::whisper) {
        if (isWhisperDictationActive_)
            co_await stopWhisperDictation();
        else
            co_await startWhisperDictation();
    } else {
        if (isInterviewActive_)
            co_await stopAll();
        else
            co_await startInterview();
    }
}

bool InterviewViewModel::interviewCurrent(quint64 generation) const {
    return generation == activityGeneration_ && isInterviewActive_ &&
           appMode_ == AppMode::interview;
}

void InterviewViewModel::fallBackToMicrophoneOnly() {
    isSystemAudioActive_ = false;
    mixer_.clearSystemQueue();
    for (const QByteArray& chunk : mixer_.takeMicQueue())
        sendPcmChunk(chunk, VoiceSettingsSnapshot::kInterviewMode);
}

QCoro::Task<> InterviewViewModel::startSystemAudio(quint64 generation) {
    QPointer<InterviewViewModel> self(this);
    const quint64 run = ++systemAudioRun_;
    SystemAudioCaptureService::ChunkCallback onChunk = [self](QByteArray chunk) {
        if (self) self->handleSystemAudioChunk(chunk);
    };
    SystemAudioCaptureService::StreamErrorCallback onError = [self, run](std::exception_ptr error) {
        if (self) self->onSystemAudioFailed(run, error);
    };
    const double seconds = interviewVoiceSettings_.chunkDurationSeconds();
    auto starting =
        tryAwait(services_.systemAudio->start(std::move(onChunk), seconds, std::move(onError)));
    const TryResult<> started = co_await std::move(starting);
    // The user sees only that system audio is unavailable; the reason goes to the log.
    if (!started.ok())
        qCDebug(lcSession).noquote() << QStringLiteral("[interview] system audio start failed: ") +
                                            exceptionText(started.error);
    if (!self) co_return;
    // Stopped, switched or turned off meanwhile: whatever did that has ended the capture too.
    if (!interviewCurrent(generation) || !systemAudioEnabled_) co_return;
    if (started.ok()) {
        isSystemAudioActive_ = true;
        co_return;
    }
    fallBackToMicrophoneOnly();
    errorMessage_ = texts::kSystemAudioUnavailable;
}

void InterviewViewModel::onSystemAudioFailed(quint64 run, std::exception_ptr error) {
    qCDebug(lcSession).noquote() << QStringLiteral("[interview] system audio failed: ") +
                                        exceptionText(error);
    if (run != systemAudioRun_ || !isSystemAudioActive_ || !isInterviewActive_) return;
    // The capture service has stopped itself already.
    fallBackToMicrophoneOnly();
    errorMessage_ = texts::kSystemAudioUnavailable;
    // While the link is away the status says so; its return shows the microphone line.
    if (services_.ws->isConnected()) statusMessage_ = texts::kListeningMic;
    notify();
}

QCoro::Task<> InterviewViewModel::startInterview() {
    if (signInRequired()) co_return;
    // A start after a failed one goes on with the same conversation.
    if (!conversationStartedAt_.isValid()) conversationStartedAt_ = now();
    errorMessage_.reset();
    notify();
    QPointer<InterviewViewModel> self(this);
    const quint64 generation = activityGeneration_;

    auto listening = startListening(StartPlan{
        &isInterviewActive_, &interviewVoiceSettings_, VoiceSettingsSnapshot::kInterviewMode, true,
        texts::kMicFailedPrefix, QStringLiteral("mic_start_failed")});
    if (!co_await std::move(listening)) co_return;

    if (systemAudioEnabled_)
        co_await startSystemAudio(generation);
    else
        isSystemAudioActive_ = false;
    if (!self || !interviewCurrent(generation)) co_return;
    statusMessage_ = isSystemAudioActive_ ? texts::kListeningBoth : texts::kListeningMic;
    notify();
}

QCoro::Task<> InterviewViewModel::stopCaptures() {
    auto stoppingMic = tryAwait(services_.mic->stop());
    const TryResult<> micStopped = co_await std::move(stoppingMic);
    logStopFailure("microphone", micStopped);
    auto stoppingSystem = tryAwait(services_.systemAudio->stop());
    const TryResult<> systemStopped = co_await std::move(stoppingSystem);
    logStopFailure("system audio", systemStopped);
    isSystemAudioActive_ = false;
}

QCoro::Task<> InterviewViewModel::stopAll() {
    const bool endsInterview = appMode_ == AppMode::interview;
    ++activityGeneration_;
    isInterviewActive_ = false;
    isAnswerLoading_ = false;
    isWhisperDictationActive_ = false;
    statusMessage_ = texts::kStopped;
    notify();

    // The window may close while the captures or the link wind down.
    QPointer<InterviewViewModel> self(this);
    co_await stopCaptures();
    if (!self) co_return;
    mixer_.clearQueues();
    if (services_.ws->isConnected())
        services_.ws->flushTranscript(VoiceSettingsSnapshot::kInterviewMode);
    const QString noReason;
    co_await services_.ws->disconnect(noReason);
    if (!self) co_return;

    if (endsInterview) keepStoppedConversation();
    transcript_.clear();
    currentQuestion_.clear();
    currentAnswer_.clear();
    additionalQuestionText_.clear();
    detachCmdEScreenshotFromConversation();
    lastDictationText_.clear();
    dictationBuffer_.clear();
    notify();
}

QDateTime InterviewViewModel::now() const {
    return services_.wallClock ? services_.wallClock() : QDateTime::currentDateTime();
}

void InterviewViewModel::keepStoppedConversation() {
    std::vector<ConversationLine> lines;
    lines.reserve(transcript_.size());
    for (const TranscriptItem& item : transcript_)
        lines.push_back({item.speaker, item.time, item.text});
    std::vector<ConversationAnswer> answers = std::exchange(conversationAnswers_, {});
    QDateTime started = std::exchange(conversationStartedAt_, QDateTime());
    if (!services_.conversations) return;
    if (!started.isValid() && !lines.empty()) started = lines.front().time;
    const QDateTime ended = now();
    if (!started.isValid()) started = ended;
    services_.conversations->keep(
        Conversation(0, started, ended, std::move(lines), std::move(answers)));
}

QCoro::Task<> InterviewViewModel::startWhisperDictation() {
    if (signInRequired()) co_return;
    errorMessage_.reset();
    lastDictationText_.clear();
    dictationBuffer_.clear();
    transcript_.clear();
    notify();

    auto listening = startListening(StartPlan{
        &isWhisperDictationActive_, &dictationVoiceSettings_, VoiceSettingsSnapshot::kDictationMode,
        false, texts::kDictationFailedPrefix, QStringLiteral("dictation_start_failed")});
    if (!co_await std::move(listening)) co_return;
    isWhisperDictationActive_ = true;
    statusMessage_ = texts::kDictationStarted;
    notify();
}

QCoro::Task<> InterviewViewModel::stopWhisperDictation() {
    ++activityGeneration_;
    isWhisperDictationActive_ = false;
    statusMessage_ = texts::kStopped;
    notify();

    // The window may close while the captures, the link or the paste wind down.
    QPointer<InterviewViewModel> self(this);
    co_await stopCaptures();
    if (!self) co_return;
    if (services_.ws->isConnected()) {
        services_.ws->flushTranscript(VoiceSettingsSnapshot::kDictationMode);
        // The flush turns the words spoken just before the stop into one more phrase; it belongs
        // in the pasted text, so wait a moment for it before the link closes.
        if (services_.dictationTailGrace.count() > 0) {
            const auto grace = services_.dictationTailGrace;
            std::function<void(std::function<void(bool)>)> start =
                [self, grace](std::function<void(bool)> report) {
                    if (!self) return report(false);
                    self->dictationTailWaiter_ = report;
                    QTimer::singleShot(grace, self, [self] {
                        if (self && self->dictationTailWaiter_)
                            std::exchange(self->dictationTailWaiter_, nullptr)(false);
                    });
                };
            auto tail = awaitCallback<bool>(std::move(start));
            co_await std::move(tail);
            if (!self) co_return;
        }
    }
    const QString reason = QStringLiteral("dictation_stopped");
    co_await services_.ws->disconnect(reason);
    if (!self) co_return;

    const QString text = dictationBuffer_.trimmed();
    if (text.isEmpty()) co_return;
    bool pasted = false;
    if (services_.pasteText) {
        QCoro::Task<bool> paste = services_.pasteText(text);
        pasted = co_await std::move(paste);
        if (!self) co_return;
    }
    if (!pasted) services_.copyToClipboard(text);
    statusMessage_ = pasted ? texts::kTextPasted : texts::kTextCopied;
    notify();
}

QCoro::Task<> InterviewViewModel::setAppMode(AppMode mode) {
    if (mode == appMode_) co_return;
    // A start still on its way belongs to the old mode and must not go on.
    ++activityGeneration_;
    if (isInterviewActive_ || isWhisperDictationActive_) co_await stopAll();
    appMode_ = mode;
    notify();
}

void InterviewViewModel::setSystemAudioEnabled(bool enabled) {
    if (enabled == systemAudioEnabled_) return;
    systemAudioEnabled_ = enabled;
    notify();
    if (appMode_ != AppMode::interview || !isInterviewActive_) return;
    QPointer<InterviewViewModel> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) self->applySystemAudioSwitch();
    });
}

QCoro::Task<> InterviewViewModel::applySystemAudioSwitch() {
    // Deferred: the interview may have ended since the switch.
    if (appMode_ != AppMode::interview || !isInterviewActive_) co_return;
    QPointer<InterviewViewModel> self(this);
    const quint64 generation = activityGeneration_;
    if (!systemAudioEnabled_) {
        // At once, not after the host has stopped: the microphone must not wait meanwhile.
        fallBackToMicrophoneOnly();
        statusMessage_ = texts::kListeningMic;
        notify();
        auto stopping = tryAwait(services_.systemAudio->stop());
        const TryResult<> stopped = co_await std::move(stopping);
        logStopFailure("system audio", stopped);
        co_return;
    }
    if (isSystemAudioActive_) co_return;
    co_await startSystemAudio(generation);
    if (!self || !interviewCurrent(generation) || !systemAudioEnabled_) co_return;
    if (isSystemAudioActive_) statusMessage_ = texts::kListeningBoth;
    notify();
}

namespace {

// Trims `text` and stores it in `field` when it is neither blank nor the current value.
bool setTrimmedChoice(QString& field, const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed == field) return false;
    field = trimmed;
    return true;
}

}  // namespace

void InterviewViewModel::setSelectedLanguage(const QString& language) {
    if (setTrimmedChoice(selectedLanguage_, language)) notify();
}

void InterviewViewModel::setSelectedSTTModel(const QString& model) {
    if (setTrimmedChoice(selectedSTTModel_, model)) notify();
}

void InterviewViewModel::setSelectedModel(const QString& model) {
    if (setTrimmedChoice(selectedModel_, model)) notify();
}

void InterviewViewModel::setCustomPrompt(const QString& prompt) {
    if (prompt == customPrompt_) return;
    customPrompt_ = prompt;
    notify();
}

QCoro::Task<> InterviewViewModel::applyVoiceSettings(VoiceSettingsSnapshot settings) {
    const bool dictation = settings.mode() == VoiceSettingsSnapshot::kDictationMode;
    if (dictation)
        dictationVoiceSettings_ = settings;
    else
        interviewVoiceSettings_ = settings;
    QPointer<InterviewViewModel> self(this);
    co_await services_.voiceSettings->writeSnapshot(settings);
    co_await services_.voiceSettings->writeLastApplied(settings);
    if (!self) co_return;
    applyVoiceSettingsToServer(settings);
    const quint64 generation = activityGeneration_;
    if (settings.mode() == VoiceSettingsSnapshot::kInterviewMode && interviewCurrent(generation) &&
        systemAudioEnabled_ && isSystemAudioActive_) {
        auto stopping = tryAwait(services_.systemAudio->stop());
        const TryResult<> stopped = co_await std::move(stopping);
        logStopFailure("system audio", stopped);
        if (!self) co_return;
        // Stopped, switched or turned off while the capture stopped: nothing to restart.
        if (interviewCurrent(generation) && systemAudioEnabled_) {
            const std::optional<QString> previousError = errorMessage_;
            co_await startSystemAudio(generation);
            if (!self) co_return;
            // A restart failure is silent: it only shows in the flag.
            if (interviewCurrent(generation)) errorMessage_ = previousError;
        }
    }
    notify();
}

QCoro::Task<> InterviewViewModel::loadVoiceSettingsFromStore() {
    interviewVoiceSettings_ =
        services_.voiceSettings->readSnapshot(VoiceSettingsSnapshot::kInterviewMode);
    dictationVoiceSettings_ =
        services_.voiceSettings->readSnapshot(VoiceSettingsSnapshot::kDictationMode);
    notify();
    co_return;
}

void InterviewViewModel::applyVoiceSettingsToServer(const VoiceSettingsSnapshot& settings) {
    if (services_.ws->isConnected()) services_.ws->sendSTTConfig(settings);
}

}  // namespace tarvex
