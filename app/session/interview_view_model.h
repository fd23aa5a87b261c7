#pragma once

#include "app/preferences/voice_settings_snapshot.h"
#include "app/session/audio_mixer.h"
#include "app/session/conversation.h"
#include "app/session/transcript_item.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tarvex {

class AuthTokenStore;
class ConversationHistory;
class MicCaptureService;
class PromptSourcesClient;
class SystemAudioCaptureService;
class TarvexWsClient;
class UrlOpener;
class VoiceSettingsStore;

enum class AppMode { interview, whisper };

// "interview" or "whisper", as the state snapshot carries it.
QString appModeName(AppMode mode);

// What the session works with. The services are owned by the window's service graph and outlive
// the view model; the functions and the URL opener have working defaults and exist so tests can
// control them.
struct InterviewServices {
    TarvexWsClient* ws = nullptr;
    MicCaptureService* mic = nullptr;
    SystemAudioCaptureService* systemAudio = nullptr;
    AuthTokenStore* tokens = nullptr;
    VoiceSettingsStore* voiceSettings = nullptr;
    // Pastes text where the user was typing; true when the paste went out. Never throws. Without
    // it nothing is pasted and the text goes to the clipboard.
    std::function<QCoro::Task<bool>(QString)> pasteText;
    PromptSourcesClient* promptSources = nullptr;
    // Where copied text goes (the window's clipboard); nothing is copied when empty.
    std::function<void(const QString&)> copyToClipboard;
    // Monotonic milliseconds for the mixing pipeline.
    std::function<qint64()> chunkClock;
    // Version-4 UUID strings for answer requests.
    std::function<QString()> newRequestId;
    // Shows the screenshot preview, as a file URL, in the system's image viewer.
    UrlOpener* urlOpener = nullptr;
    // How long a stopped dictation waits for the server's last phrase before it disconnects.
    std::chrono::milliseconds dictationTailGrace{3000};
    // Where a stopped interview is kept; nothing is kept without it.
    ConversationHistory* conversations = nullptr;
    // Local wall-clock time for the kept conversation's start and end; the current time when
    // empty.
    std::function<QDateTime()> wallClock;
};

// The state of the user's work in the main window: mode, running activity, transcript, question
// and answer, status and error lines, the user's choices, attachments, and the audio pipeline that
// turns microphone and system-audio chunks into one stream to the server (mixing and buffering
// are its AudioMixer's). Every user-visible change ends with exactly one `changed()`. UI thread
// only.
class InterviewViewModel : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxTranscriptItems = 200;
    static constexpr int kTranscriptTextItems = 80;
    static constexpr int kContextItems = 20;
    static constexpr qint64 kMaxResumeBytes = 12582912;
    static constexpr int kErrorExcerptChars = 240;

    explicit InterviewViewModel(InterviewServices services, QObject* parent = nullptr);
    ~InterviewViewModel() override;

    // ---- session state -------------------------------------------------------------------
    QString transcriptText() const;
    // A copy: the live list changes with every phrase.
    std::vector<TranscriptItem> transcriptHistory() const { return transcript_; }
    void onTranscript(const QString& text);
    void onWsConnChanged();
    // A status line from outside the session (the capture-exclusion check, smart capture); always
    // notifies.
    void setStatusMessage(const QString& message);
    // Stops listening to the link and drops this object's listeners.
    void dispose();

    // ---- audio pipeline: the session's side of the AudioMixer --------------------------------
    void handleMicChunk(const QByteArray& bytes, const QString& sttMode);
    void handleSystemAudioChunk(const QByteArray& bytes);
    void pumpMixAndSend(const QString& sttMode);
    static QByteArray mixPcm16PreserveLevels(const QByteArray& mic, const QByteArray& system);
    static int maxAbsPcm16(const QByteArray& pcm);
    static int meanAbsPcm16(const QByteArray& pcm);
    static bool looksAudiblePcm16(const QByteArray& pcm);
    QByteArray applySystemAgc(const QByteArray& pcm);
    void sendPcmChunk(const QByteArray& bytes, const QString& sttMode);
    void bufferPendingAudio(const QByteArray& bytes);
    void drainPendingAudio();

    // ---- lifecycle ------------------------------------------------------------------------
    QCoro::Task<> togglePrimaryAction();
    QCoro::Task<> startInterview();
    QCoro::Task<> stopAll();
    QCoro::Task<> startWhisperDictation();
    QCoro::Task<> stopWhisperDictation();
    QCoro::Task<> ensureConnected();
    QCoro::Task<> setAppMode(AppMode mode);
    void setSystemAudioEnabled(bool enabled);
    void setSelectedLanguage(const QString& language);
    void setSelectedSTTModel(const QString& model);
    void setSelectedModel(const QString& model);
    void setCustomPrompt(const QString& prompt);
    QCoro::Task<> applyVoiceSettings(VoiceSettingsSnapshot settings);
    QCoro::Task<> loadVoiceSettingsFromStore();
    void applyVoiceSettingsToServer(const VoiceSettingsSnapshot& settings);

    // ---- answers --------------------------------------------------------------------------
    void requestAnswerFromGetAnswerButton(bool force = false);
    void requestAnswerFromAdditionalQuestionSubmit();
    void setAdditionalQuestionText(const QString& text);
    QCoro::Task<> handleInterviewSmartCaptureHotkeyCtrlE(QByteArray png);
    void detachCmdEScreenshotFromConversation();
    QCoro::Task<> openLastCmdEScreenshotInPreview();
    void onAnswer(const QString& question, const QString& response,
                  const std::optional<QString>& requestId, const QString& answeredBy = {});
    // Part of the answer being written, the whole text so far: shown at once, and the loading
    // state ends. A delta of another request, or of none in flight, is dropped.
    void onAnswerDelta(const QString& textSoFar, const std::optional<QString>& requestId);
    void onError(const QString& error, const std::optional<QString>& requestId);
    QString effectiveLanguage() const;
    QString buildCmdEScreenshotAnswerPrompt() const;
    struct ContextEntry {
        QString speaker;
        QString text;
    };
    std::vector<ContextEntry> buildContextForAnswer(const QString& followUp) const;

    // ---- attachments ----------------------------------------------------------------------
    QCoro::Task<> attachResumePdfBytes(QByteArray bytes, QString fileName);
    QCoro::Task<> attachResumePdfPath(QString path);
    QCoro::Task<> attachJobUrl(QString url);
    QCoro::Task<> clearResumeAttachment();
    QCoro::Task<> clearJobAttachment();

    // ---- fields ---------------------------------------------------------------------------
    bool connTick() const;
    bool isInterviewActive() const { return isInterviewActive_; }
    bool isAnswerLoading() const { return isAnswerLoading_; }
    bool isWhisperDictationActive() const { return isWhisperDictationActive_; }
    bool isSystemAudioActive() const { return isSystemAudioActive_; }
    bool systemAudioEnabled() const { return systemAudioEnabled_; }
    const QString& currentQuestion() const { return currentQuestion_; }
    const QString& currentAnswer() const { return currentAnswer_; }
    const QString& lastAnswerModelUsed() const { return lastAnswerModelUsed_; }
    // What the server says wrote the last answer; empty when it did not say.
    const QString& answeredBy() const { return answeredBy_; }
    // The answer shown is whole: a final "answer", not text still arriving or cut off.
    bool isAnswerComplete() const { return isAnswerComplete_; }
    const QString& statusMessage() const { return statusMessage_; }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    const QString& lastDictationText() const { return lastDictationText_; }
    const std::optional<QByteArray>& lastCmdEScreenshot() const { return lastCmdEScreenshot_; }
    int lastCmdEScreenshotKb() const { return lastCmdEScreenshotKb_; }
    int lastCmdEScreenshotSeq() const { return lastCmdEScreenshotSeq_; }
    bool cmdEScreenshotAttached() const { return cmdEScreenshotAttached_; }
    const QString& resumeText() const { return resumeText_; }
    const QString& resumeFileName() const { return resumeFileName_; }
    const QString& jobUrl() const { return jobUrl_; }
    const QString& jobText() const { return jobText_; }
    bool attachmentBusy() const { return attachmentBusy_; }
    const QString& attachmentStatus() const { return attachmentStatus_; }
    const std::optional<QString>& attachmentError() const { return attachmentError_; }
    const QString& additionalQuestionText() const { return additionalQuestionText_; }
    AppMode appMode() const { return appMode_; }
    const QString& selectedLanguage() const { return selectedLanguage_; }
    const QString& customPrompt() const { return customPrompt_; }
    const QString& selectedModel() const { return selectedModel_; }
    const QString& selectedSTTModel() const { return selectedSTTModel_; }
    const VoiceSettingsSnapshot& interviewVoiceSettings() const { return interviewVoiceSettings_; }
    const VoiceSettingsSnapshot& dictationVoiceSettings() const { return dictationVoiceSettings_; }

signals:
    // One per user-visible change.
    void changed();
    // The server refused the stored sign-in; the user has to sign in again.
    void signInExpired();

private:
    struct StartPlan;

    void notify() { emit changed(); }
    bool signInRequired();
    QCoro::Task<> runPrimaryAction();
    // The steps every start takes: connect, send the mode's settings, start the microphone, and
    // report a failure of either. True when the microphone runs and the start is still current.
    QCoro::Task<bool> startListening(StartPlan plan);
    QCoro::Task<> stopCaptures();
    // Starts system audio for the interview of `generation`; sets the flag (and on failure the
    // error line) only while that interview still runs with system audio on.
    QCoro::Task<> startSystemAudio(quint64 generation);
    QCoro::Task<> applySystemAudioSwitch();
    // Whether the interview of `generation` still runs.
    bool interviewCurrent(quint64 generation) const;
    // Ends the mixing of system audio: its queue is dropped and the microphone chunks that
    // waited for a partner go out unmixed, in order.
    void fallBackToMicrophoneOnly();
    // A running capture failed: system audio falls back to the microphone alone, and a failed
    // microphone ends the activity, each as a failed start of it would.
    void onSystemAudioFailed(quint64 run, std::exception_ptr error);
    void onMicrophoneFailed(quint64 generation, std::exception_ptr error);
    QCoro::Task<> stopAfterMicrophoneFailure(QString reason);
    // Ends the running activity as a failed start of it would: the error line, "Ошибка", the
    // captures stopped and the link closed with `closeReason` (none when empty).
    QCoro::Task<> stopAfterFailure(QString error, QString closeReason);
    // The server refused the token: the activity ends, the token is dropped and the user is
    // asked to sign in again.
    QCoro::Task<> onSignInRefused();
    // The link's handshake finished: an error the link itself caused is over.
    void onLinkEstablished();
    // The status line of the running activity while the link is up.
    QString listeningStatus() const;
    QString modeForRecognition() const;
    void requestAnswerInternal(bool imageRequest, const QString& prompt, const QString& followUp,
                               bool force, const QString& imageB64, const QString& model);
    void setLastCmdEScreenshot(const QByteArray& png);
    void advanceScreenshotSeq();
    bool isStale(const std::optional<QString>& requestId) const;
    QDateTime now() const;
    // Hands the interview that is stopping to the conversation history, then forgets it.
    void keepStoppedConversation();

    InterviewServices services_;
    // The default URL opener, when none was given.
    std::unique_ptr<UrlOpener> ownUrlOpener_;
    AudioMixer mixer_;
    QMetaObject::Connection connTickConnection_;
    QMetaObject::Connection linkUpConnection_;
    QMetaObject::Connection signInRefusedConnection_;

    bool isInterviewActive_ = false;
    bool isAnswerLoading_ = false;
    bool isWhisperDictationActive_ = false;
    bool isSystemAudioActive_ = false;
    bool systemAudioEnabled_ = true;
    QString currentQuestion_;
    QString currentAnswer_;
    QString lastAnswerModelUsed_;
    QString answeredBy_;
    bool isAnswerComplete_ = false;
    // A request is out and its answer or error has not come yet.
    bool answerInFlight_ = false;
    QString statusMessage_;
    std::optional<QString> errorMessage_;
    // The error line shows a failure of the link itself, which its return ends.
    bool errorFromLink_ = false;
    std::vector<TranscriptItem> transcript_;
    QString lastDictationText_;
    QString dictationBuffer_;
    std::optional<QByteArray> lastCmdEScreenshot_;
    int lastCmdEScreenshotKb_ = 0;
    int lastCmdEScreenshotSeq_ = 0;
    bool cmdEScreenshotAttached_ = false;
    QString resumeText_;
    QString resumeFileName_;
    QString jobUrl_;
    QString jobText_;
    bool attachmentBusy_ = false;
    QString attachmentStatus_;
    std::optional<QString> attachmentError_;
    std::map<QString, QString> modelByRequestId_;
    QString additionalQuestionText_;
    AppMode appMode_ = AppMode::interview;
    QString selectedLanguage_ = QStringLiteral("auto");
    QString customPrompt_;
    QString selectedModel_ = QStringLiteral("gpt-5-nano");
    QString selectedSTTModel_ = QStringLiteral("gpt-4o-transcribe");
    std::optional<QString> pendingRequestId_;
    VoiceSettingsSnapshot interviewVoiceSettings_;
    VoiceSettingsSnapshot dictationVoiceSettings_;
    // A primary action that is still starting or stopping; another one is ignored meanwhile so
    // that no second capture can start.
    bool primaryActionRunning_ = false;
    // Set while a stopped dictation waits for the phrase its final flush produces.
    std::function<void(bool)> dictationTailWaiter_;
    // Bumped by every stop and mode change, so a start overtaken by them does not go on.
    quint64 activityGeneration_ = 0;
    // Bumped by every system-audio start, so a failure report of an earlier run is ignored.
    quint64 systemAudioRun_ = 0;
    // What the running interview has collected for the conversation history.
    QDateTime conversationStartedAt_;
    std::vector<ConversationAnswer> conversationAnswers_;
};

}  // namespace tarvex
