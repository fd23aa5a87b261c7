// The session's side of the mixing pipeline: which chunks count, and where the AudioMixer's output
// goes (the link when it is up, the pending buffer when it is not).
#include "app/session/interview_view_model.h"

#include "app/server_link/tarvex_ws_client.h"
#include "app/session/pcm16_levels.h"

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
    return mixer_.applySystemAgc(pcm);
}

void InterviewViewModel::handleMicChunk(const QByteArray& bytes, const QString& sttMode) {
    if (!isInterviewActive_ && !isWhisperDictationActive_) return;
    if (appMode_ == AppMode::interview && systemAudioEnabled_ && isSystemAudioActive_) {
        mixer_.queueMic(bytes);
        pumpMixAndSend(sttMode);
        return;
    }
    sendPcmChunk(bytes, sttMode);
}

void InterviewViewModel::handleSystemAudioChunk(const QByteArray& bytes) {
    if (!isInterviewActive_ || !systemAudioEnabled_) return;
    mixer_.queueSystem(bytes, interviewVoiceSettings_.systemAgcEnabled());
    pumpMixAndSend(VoiceSettingsSnapshot::kInterviewMode);
}

void InterviewViewModel::pumpMixAndSend(const QString& sttMode) {
    for (const QByteArray& chunk : mixer_.pump()) sendPcmChunk(chunk, sttMode);
}

void InterviewViewModel::sendPcmChunk(const QByteArray& bytes, const QString& sttMode) {
    if (!isInterviewActive_ && !isWhisperDictationActive_) return;
    if (!services_.ws->isConnected()) {
        bufferPendingAudio(bytes);
        return;
    }
    // The client encodes the audio straight into the frame; no Base64 text is made on the way.
    services_.ws->sendAudioChunk(bytes, {selectedLanguage_, sttMode, customPrompt_.trimmed(),
                                         selectedModel_.trimmed(), selectedSTTModel_.trimmed()});
}

void InterviewViewModel::bufferPendingAudio(const QByteArray& bytes) {
    mixer_.bufferPending(bytes);
}

void InterviewViewModel::drainPendingAudio() {
    if (!services_.ws->isConnected()) return;
    const QString mode = modeForRecognition();
    for (const QByteArray& chunk : mixer_.takePending()) sendPcmChunk(chunk, mode);
}

}  // namespace tarvex
