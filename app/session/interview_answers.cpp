// Asking the server for a suggested answer, and taking in its answers and errors.
#include "app/session/interview_view_model.h"

#include "app/platform/url_opener/url_opener.h"
#include "app/server_link/tarvex_ws_client.h"
#include "app/session/interview_texts.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSaveFile>
#include <QUrl>

#include <array>

namespace tarvex {

namespace texts = interview_texts;

namespace {

constexpr std::array<const char*, 26> kAnswerLanguages = {
    "ru", "en", "de", "fr", "es", "it", "pt", "nl", "pl", "sv", "da", "fi", "cs",
    "ro", "hu", "uk", "no", "th", "ja", "ko", "zh", "ar", "tr", "hi", "vi", "id"};

}  // namespace

QString InterviewViewModel::effectiveLanguage() const {
    const QString code = selectedLanguage_.trimmed().toLower();
    if (code == QLatin1String("auto")) return {};
    for (const char* known : kAnswerLanguages)
        if (code == QLatin1String(known)) return code;
    return {};
}

QString InterviewViewModel::buildCmdEScreenshotAnswerPrompt() const {
    const QString prompt = customPrompt_.trimmed();
    if (prompt.isEmpty()) return texts::kScreenshotInstruction;
    return prompt + QStringLiteral("\n\n") + texts::kScreenshotInstruction;
}

std::vector<InterviewViewModel::ContextEntry> InterviewViewModel::buildContextForAnswer(
    const QString& followUp) const {
    std::vector<ContextEntry> context;
    const qsizetype size = qsizetype(transcript_.size());
    for (qsizetype i = std::max<qsizetype>(0, size - kContextItems); i < size; ++i)
        context.push_back({transcript_[size_t(i)].speaker, transcript_[size_t(i)].text});
    const QString trimmed = followUp.trimmed();
    if (!trimmed.isEmpty()) context.push_back({QStringLiteral("candidate"), trimmed});
    return context;
}

void InterviewViewModel::setAdditionalQuestionText(const QString& text) {
    if (text == additionalQuestionText_) return;
    additionalQuestionText_ = text;
    notify();
}

void InterviewViewModel::requestAnswerFromGetAnswerButton(bool force) {
    if (appMode_ != AppMode::interview) return;
    if (isAnswerLoading_ && !force) return;
    if (!isInterviewActive_) {
        statusMessage_ = texts::kStartInterviewFirst;
        notify();
        return;
    }
    if (!services_.ws->isConnected()) {
        statusMessage_ = texts::kNoConnection;
        notify();
        return;
    }
    const QString followUp = additionalQuestionText_.trimmed();
    const QString imageB64 = cmdEScreenshotAttached_ && lastCmdEScreenshot_
                                 ? QString::fromLatin1(lastCmdEScreenshot_->toBase64())
                                 : QString();
    if (transcript_.empty() && followUp.isEmpty() && imageB64.isEmpty()) {
        statusMessage_ = texts::kWaitForQuestion;
        notify();
        return;
    }
    const QString prompt =
        imageB64.isEmpty() ? customPrompt_.trimmed() : buildCmdEScreenshotAnswerPrompt();
    requestAnswerInternal(!imageB64.isEmpty(), prompt, followUp, force, imageB64,
                          selectedModel_.trimmed());
}

void InterviewViewModel::requestAnswerFromAdditionalQuestionSubmit() {
    if (appMode_ != AppMode::interview || additionalQuestionText_.trimmed().isEmpty()) return;
    requestAnswerFromGetAnswerButton(true);
}

void InterviewViewModel::requestAnswerInternal(bool imageRequest, const QString& prompt,
                                               const QString& followUp, bool force,
                                               const QString& imageB64, const QString& model) {
    if (appMode_ != AppMode::interview) return;
    if (isAnswerLoading_ && !force) return;
    if (!isInterviewActive_) {
        statusMessage_ = texts::kStartInterviewFirst;
        notify();
        return;
    }
    if (!services_.ws->isConnected()) {
        statusMessage_ = texts::kNoConnection;
        notify();
        return;
    }
    const QString trimmedFollowUp = followUp.trimmed();
    if (!imageRequest && transcript_.empty() && trimmedFollowUp.isEmpty()) {
        statusMessage_ = texts::kWaitForQuestion;
        notify();
        return;
    }
    if (imageRequest && transcript_.empty() && trimmedFollowUp.isEmpty() &&
        imageB64.trimmed().isEmpty()) {
        statusMessage_ = texts::kNotEnoughContext;
        notify();
        return;
    }
    isAnswerLoading_ = true;
    statusMessage_ = texts::kPreparingAnswer;
    errorMessage_.reset();
    currentAnswer_.clear();
    answeredBy_.clear();
    isAnswerComplete_ = false;
    answerInFlight_ = true;
    notify();

    const QString requestId = services_.newRequestId();
    pendingRequestId_ = requestId;
    const QString requestModel =
        model.trimmed().isEmpty() ? selectedModel_.trimmed() : model.trimmed();
    modelByRequestId_[requestId] = requestModel;
    lastAnswerModelUsed_ = requestModel;

    AnswerRequest request;
    for (const ContextEntry& entry : buildContextForAnswer(trimmedFollowUp))
        request.context.push_back({entry.speaker, entry.text});
    request.customPrompt = prompt.trimmed();
    request.imagePngB64 = imageB64.trimmed();
    request.jobText = jobText_.trimmed();
    request.jobUrl = jobUrl_.trimmed();
    request.language = effectiveLanguage();
    request.model = requestModel;
    request.requestId = requestId;
    request.resumeText = resumeText_.trimmed();
    services_.ws->requestAnswer(request);
}

void InterviewViewModel::advanceScreenshotSeq() {
    lastCmdEScreenshotSeq_ = (lastCmdEScreenshotSeq_ + 1) & 0x7fffffff;
}

void InterviewViewModel::setLastCmdEScreenshot(const QByteArray& png) {
    lastCmdEScreenshot_ = png;
    lastCmdEScreenshotKb_ = std::max(1, int(png.size() / 1024));
    advanceScreenshotSeq();
    cmdEScreenshotAttached_ = true;
}

void InterviewViewModel::detachCmdEScreenshotFromConversation() {
    lastCmdEScreenshot_.reset();
    lastCmdEScreenshotKb_ = 0;
    advanceScreenshotSeq();
    cmdEScreenshotAttached_ = false;
    notify();
}

QCoro::Task<> InterviewViewModel::handleInterviewSmartCaptureHotkeyCtrlE(QByteArray png) {
    if (appMode_ != AppMode::interview) {
        statusMessage_ = texts::kCaptureInterviewOnly;
        notify();
        co_return;
    }
    if (!isInterviewActive_) {
        statusMessage_ = texts::kCaptureStartInterviewFirst;
        notify();
        co_return;
    }
    if (!services_.ws->isConnected()) {
        statusMessage_ = texts::kCaptureNoConnection;
        notify();
        co_return;
    }
    if (isAnswerLoading_) co_return;
    errorMessage_.reset();
    setLastCmdEScreenshot(png);
    statusMessage_ = texts::kCaptureSendingPrefix + QString::number(lastCmdEScreenshotKb_) +
                     texts::kCaptureSendingSuffix;
    notify();
    requestAnswerInternal(true, buildCmdEScreenshotAnswerPrompt(), QString(), true,
                          QString::fromLatin1(png.toBase64()), selectedModel_.trimmed());
}

QCoro::Task<> InterviewViewModel::openLastCmdEScreenshotInPreview() {
    if (!lastCmdEScreenshot_ || lastCmdEScreenshot_->isEmpty()) co_return;
    const QString path =
        QDir(QDir::tempPath())
            .filePath(
                QStringLiteral("tarvex-CtrlE-%1.png").arg(QDateTime::currentMSecsSinceEpoch()));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) co_return;
    file.write(*lastCmdEScreenshot_);
    if (!file.commit()) co_return;
    // The system's viewer for PNG files shows it, as a double click on the file would.
    services_.urlOpener->open(QUrl::fromLocalFile(path));
}

bool InterviewViewModel::isStale(const std::optional<QString>& requestId) const {
    return pendingRequestId_ && requestId && *requestId != *pendingRequestId_;
}

void InterviewViewModel::onAnswerDelta(const QString& textSoFar,
                                       const std::optional<QString>& requestId) {
    if (!answerInFlight_ || !isInterviewActive_ || isStale(requestId)) return;
    if (textSoFar == currentAnswer_ && !isAnswerLoading_) return;
    currentAnswer_ = textSoFar;
    isAnswerComplete_ = false;
    isAnswerLoading_ = false;
    notify();
}

void InterviewViewModel::onAnswer(const QString& question, const QString& response,
                                  const std::optional<QString>& requestId,
                                  const QString& answeredBy) {
    if (isStale(requestId)) return;
    currentQuestion_ = question;
    // The final text replaces whatever streamed before it.
    currentAnswer_ = response;
    if (appMode_ == AppMode::interview) conversationAnswers_.push_back({question, response, now()});
    answeredBy_ = answeredBy;
    isAnswerComplete_ = true;
    answerInFlight_ = false;
    if (requestId && !requestId->trimmed().isEmpty()) {
        const auto it = modelByRequestId_.find(*requestId);
        if (it != modelByRequestId_.end()) {
            lastAnswerModelUsed_ = it->second;
            modelByRequestId_.erase(it);
        }
    }
    additionalQuestionText_.clear();
    isAnswerLoading_ = false;
    statusMessage_ = texts::kReady;
    notify();
}

void InterviewViewModel::onError(const QString& error, const std::optional<QString>& requestId) {
    if (isStale(requestId)) return;
    // Text that streamed before the failure stays shown.
    if (requestId) answerInFlight_ = false;
    errorMessage_ = error;
    errorFromLink_ = !requestId && error.startsWith(TarvexWsClient::kReceiveErrorPrefix);
    isAnswerLoading_ = false;
    statusMessage_ = texts::kError;
    notify();
}

}  // namespace tarvex
