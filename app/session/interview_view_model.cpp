#include "app/session/interview_view_model.h"

#include "app/platform/url_opener/url_opener.h"
#include "app/server_link/tarvex_ws_client.h"
#include "app/session/interview_texts.h"

#include <QElapsedTimer>
#include <QUuid>

#include <memory>

namespace tarvex {

namespace texts = interview_texts;

QString appModeName(AppMode mode) {
    return mode == AppMode::whisper ? QStringLiteral("whisper") : QStringLiteral("interview");
}

namespace {

InterviewServices withDefaults(InterviewServices s) {
    if (!s.copyToClipboard) s.copyToClipboard = [](const QString&) {};
    if (!s.chunkClock) {
        auto timer = std::make_shared<QElapsedTimer>();
        timer->start();
        s.chunkClock = [timer] { return timer->elapsed(); };
    }
    if (!s.newRequestId)
        s.newRequestId = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); };
    return s;
}

}  // namespace

InterviewViewModel::InterviewViewModel(InterviewServices services, QObject* parent)
    : QObject(parent),
      services_(withDefaults(std::move(services))),
      mixer_(services_.chunkClock),
      statusMessage_(texts::kReady),
      interviewVoiceSettings_(
          VoiceSettingsSnapshot::defaults(VoiceSettingsSnapshot::kInterviewMode)),
      dictationVoiceSettings_(
          VoiceSettingsSnapshot::defaults(VoiceSettingsSnapshot::kDictationMode)) {
    if (!services_.urlOpener) {
        ownUrlOpener_ = std::make_unique<DesktopUrlOpener>();
        services_.urlOpener = ownUrlOpener_.get();
    }
    TarvexWsClient* ws = services_.ws;
    ws->onTranscript = [this](const QString& text) { onTranscript(text); };
    ws->onAnswer = [this](const QString& question, const QString& response,
                          const std::optional<QString>& requestId, const QString& answeredBy) {
        onAnswer(question, response, requestId, answeredBy);
    };
    ws->onAnswerDelta = [this](const QString& textSoFar, const std::optional<QString>& requestId) {
        onAnswerDelta(textSoFar, requestId);
    };
    ws->onError = [this](const QString& error, const std::optional<QString>& requestId) {
        onError(error, requestId);
    };
    connTickConnection_ =
        connect(ws, &TarvexWsClient::isConnectedChanged, this, [this] { onWsConnChanged(); });
    linkUpConnection_ =
        connect(ws, &TarvexWsClient::linkEstablished, this, [this] { onLinkEstablished(); });
    signInRefusedConnection_ =
        connect(ws, &TarvexWsClient::signInRefused, this, [this] { onSignInRefused(); });
}

InterviewViewModel::~InterviewViewModel() {
    dispose();
    // The client outlives this object; its callbacks must not reach it any more.
    if (services_.ws) {
        services_.ws->onTranscript = nullptr;
        services_.ws->onAnswer = nullptr;
        services_.ws->onAnswerDelta = nullptr;
        services_.ws->onError = nullptr;
    }
}

void InterviewViewModel::dispose() {
    disconnect(connTickConnection_);
    disconnect(linkUpConnection_);
    disconnect(signInRefusedConnection_);
    disconnect(this, &InterviewViewModel::changed, nullptr, nullptr);
}

bool InterviewViewModel::connTick() const {
    return services_.ws->isConnected();
}

QString InterviewViewModel::transcriptText() const {
    const qsizetype size = qsizetype(transcript_.size());
    QStringList lines;
    for (qsizetype i = std::max<qsizetype>(0, size - kTranscriptTextItems); i < size; ++i)
        lines << transcript_[size_t(i)].text;
    return lines.join(QLatin1Char('\n'));
}

void InterviewViewModel::onTranscript(const QString& text) {
    if (text.trimmed().isEmpty()) return;
    if (dictationTailWaiter_) {
        // The last phrase of a dictation that is being stopped still belongs to it.
        dictationBuffer_ =
            dictationBuffer_.isEmpty() ? text : dictationBuffer_ + QLatin1Char('\n') + text;
        lastDictationText_ = text;
        std::exchange(dictationTailWaiter_, nullptr)(true);
    } else if (appMode_ == AppMode::whisper && isWhisperDictationActive_) {
        lastDictationText_ = text;
        dictationBuffer_ =
            dictationBuffer_.isEmpty() ? text : dictationBuffer_ + QLatin1Char('\n') + text;
    } else {
        transcript_.push_back(
            TranscriptItem{text, TranscriptItem::guessSpeaker(text), QDateTime::currentDateTime()});
        if (transcript_.size() > size_t(kMaxTranscriptItems))
            transcript_.erase(transcript_.begin(), transcript_.end() - kMaxTranscriptItems);
        currentQuestion_ = text;
        statusMessage_ = isInterviewActive_ ? texts::kListening : texts::kReady;
    }
    notify();
}

void InterviewViewModel::setStatusMessage(const QString& message) {
    statusMessage_ = message;
    notify();
}

void InterviewViewModel::onWsConnChanged() {
    if (services_.ws->isConnected()) {
        applyVoiceSettingsToServer(appMode_ == AppMode::whisper ? dictationVoiceSettings_
                                                                : interviewVoiceSettings_);
        drainPendingAudio();
        if (appMode_ == AppMode::interview && systemAudioEnabled_ && isSystemAudioActive_)
            pumpMixAndSend(VoiceSettingsSnapshot::kInterviewMode);
        if (!isInterviewActive_ && !isWhisperDictationActive_) return;
        statusMessage_ = listeningStatus();
        notify();
        return;
    }
    if (!isInterviewActive_ && !isWhisperDictationActive_) return;
    statusMessage_ = texts::kReconnecting;
    notify();
}

void InterviewViewModel::onLinkEstablished() {
    if (!errorFromLink_) return;
    errorFromLink_ = false;
    // Another error has replaced it meanwhile: that one stays.
    if (!errorMessage_ || !errorMessage_->startsWith(TarvexWsClient::kReceiveErrorPrefix)) return;
    errorMessage_.reset();
    if (statusMessage_ == texts::kError) statusMessage_ = listeningStatus();
    notify();
}

QString InterviewViewModel::listeningStatus() const {
    if (isInterviewActive_)
        return isSystemAudioActive_ ? texts::kListeningBoth : texts::kListeningMic;
    if (isWhisperDictationActive_) return texts::kDictationStarted;
    return texts::kReady;
}

QString InterviewViewModel::modeForRecognition() const {
    return appMode_ == AppMode::whisper ? VoiceSettingsSnapshot::kDictationMode
                                        : VoiceSettingsSnapshot::kInterviewMode;
}

}  // namespace tarvex
