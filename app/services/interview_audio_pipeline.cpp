// The mixing pipeline: microphone and system-audio chunks become one stream to the server.
#include "app/services/interview_view_model.h"

#include "app/services/pcm16_levels.h"
#include "app/services/tarvex_ws_client.h"

#include <cstdlib>

namespace tarvex {

QByteArray InterviewViewModel::mixPcm16PreserveLevels(const QByteArray& mic,
                                                      const QByteArray& system) {
    return pcm16::mixPreserveLevels(mic, system);
}

int InterviewViewModel::maxAbsPcm16(const QByteArray& pcm) {
    return pcm16::maxAbs(pcm);
}

int InterviewViewModel::meanAbsPcm16(const QByteArray& pcm) {
    return pcm16::meanAbs(pcm);
}

bool InterviewViewModel::looksAudiblePcm16(const QByteArray& pcm) {
    return pcm16::looksAudible(pcm);
}

QByteArray InterviewViewModel::applySystemAgc(const QByteArray& pcm) {
    return pcm16::applyAgc(pcm, systemAgcGain_);
}

void InterviewViewModel::handleMicChunk(const QByteArray& bytes, const QString& sttMode) {
    if (!isInterviewActive_ && !isWhisperDictationActive_) return;
    if (appMode_ == AppMode::interview && systemAudioEnabled_ && isSystemAudioActive_) {
        micQueue_.push_back(TimedChunk{nowMs(), bytes});
        pumpMixAndSend(sttMode);
        return;
    }
    sendPcmChunk(bytes, sttMode);
}

void InterviewViewModel::handleSystemAudioChunk(const QByteArray& bytes) {
    if (!isInterviewActive_ || !systemAudioEnabled_) return;
    const QByteArray levelled =
        interviewVoiceSettings_.systemAgcEnabled() ? applySystemAgc(bytes) : bytes;
    systemQueue_.push_back(TimedChunk{nowMs(), levelled});
    pumpMixAndSend(VoiceSettingsSnapshot::kInterviewMode);
}

void InterviewViewModel::sendAlone(std::deque<TimedChunk>& queue, const QString& sttMode) {
    const QByteArray bytes = std::move(queue.front().bytes);
    queue.pop_front();
    sendPcmChunk(bytes, sttMode);
}

void InterviewViewModel::pumpMixAndSend(const QString& sttMode) {
    const qint64 now = nowMs();
    while (micQueue_.size() > size_t(kQueueLimit)) sendAlone(micQueue_, sttMode);
    while (systemQueue_.size() > size_t(kQueueLimit)) sendAlone(systemQueue_, sttMode);

    for (;;) {
        if (micQueue_.empty() && systemQueue_.empty()) return;
        if (!micQueue_.empty() && !systemQueue_.empty()) {
            const TimedChunk& mic = micQueue_.front();
            size_t best = 0;
            qint64 bestDistance = std::llabs(systemQueue_[0].atMs - mic.atMs);
            for (size_t i = 1; i < systemQueue_.size(); ++i) {
                const qint64 d = std::llabs(systemQueue_[i].atMs - mic.atMs);
                if (d < bestDistance) {  // on equal distances the older one stays chosen
                    best = i;
                    bestDistance = d;
                }
            }
            if (bestDistance <= kPairingWindowMs) {
                const QByteArray system = std::move(systemQueue_[best].bytes);
                systemQueue_.erase(systemQueue_.begin() + qsizetype(best));
                const QByteArray micBytes = std::move(micQueue_.front().bytes);
                micQueue_.pop_front();
                sendPcmChunk(mixPcm16PreserveLevels(micBytes, system), sttMode);
                continue;
            }
            const TimedChunk& system = systemQueue_.front();
            const bool systemIsCandidate = system.atMs < mic.atMs;
            const qint64 arrived = systemIsCandidate ? system.atMs : mic.atMs;
            if (now - arrived < kPartnerWaitMs) return;
            sendAlone(systemIsCandidate ? systemQueue_ : micQueue_, sttMode);
            continue;
        }
        std::deque<TimedChunk>& only = micQueue_.empty() ? systemQueue_ : micQueue_;
        if (now - only.front().atMs < kPartnerWaitMs) return;
        sendAlone(only, sttMode);
    }
}

void InterviewViewModel::sendPcmChunk(const QByteArray& bytes, const QString& sttMode) {
    if (!isInterviewActive_ && !isWhisperDictationActive_) return;
    if (!services_.ws->isConnected()) {
        bufferPendingAudio(bytes);
        return;
    }
    services_.ws->sendAudioChunkB64(QString::fromLatin1(bytes.toBase64()), selectedLanguage_,
                                    sttMode, customPrompt_.trimmed(), selectedModel_.trimmed(),
                                    selectedSTTModel_.trimmed());
}

void InterviewViewModel::bufferPendingAudio(const QByteArray& bytes) {
    const qint64 n = bytes.size();
    while (pendingAudioBytes_ + n > kPendingAudioCapBytes &&
           pendingAudioHead_ < qsizetype(pendingAudio_.size())) {
        pendingAudioBytes_ -= pendingAudio_[size_t(pendingAudioHead_)].size();
        pendingAudio_[size_t(pendingAudioHead_)] = QByteArray();  // release it now
        ++pendingAudioHead_;
    }
    if (pendingAudioHead_ > kPendingCompactionHead &&
        pendingAudioHead_ > qsizetype(pendingAudio_.size()) / 2) {
        pendingAudio_.erase(pendingAudio_.begin(), pendingAudio_.begin() + pendingAudioHead_);
        pendingAudioHead_ = 0;
    }
    pendingAudio_.push_back(bytes);
    pendingAudioBytes_ += n;
}

void InterviewViewModel::drainPendingAudio() {
    if (!services_.ws->isConnected()) return;
    std::vector<QByteArray> pending;
    pending.swap(pendingAudio_);
    const qsizetype head = pendingAudioHead_;
    pendingAudioHead_ = 0;
    pendingAudioBytes_ = 0;
    const QString mode = modeForRecognition();
    for (qsizetype i = head; i < qsizetype(pending.size()); ++i)
        sendPcmChunk(pending[size_t(i)], mode);
}

}  // namespace tarvex
