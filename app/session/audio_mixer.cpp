#include "app/session/audio_mixer.h"

#include "app/session/pcm16_levels.h"

#include <cstdlib>

namespace tarvex {

AudioMixer::AudioMixer(Clock clock) : clock_(std::move(clock)), origin_(clock_()) {}

void AudioMixer::queueMic(const QByteArray& pcm) {
    micQueue_.push_back(TimedChunk{nowMs(), pcm});
}

void AudioMixer::queueSystem(const QByteArray& pcm, bool level) {
    systemQueue_.push_back(TimedChunk{nowMs(), level ? applySystemAgc(pcm) : pcm});
}

void AudioMixer::clearQueues() {
    micQueue_.clear();
    systemQueue_.clear();
}

void AudioMixer::clearSystemQueue() {
    systemQueue_.clear();
}

std::vector<QByteArray> AudioMixer::takeMicQueue() {
    std::vector<QByteArray> out;
    out.reserve(micQueue_.size());
    while (!micQueue_.empty()) out.push_back(takeFront(micQueue_));
    return out;
}

QByteArray AudioMixer::applySystemAgc(const QByteArray& pcm) {
    return pcm16::applyAgc(pcm, systemAgcGain_);
}

QByteArray AudioMixer::takeFront(std::deque<TimedChunk>& queue) {
    QByteArray bytes = std::move(queue.front().bytes);
    queue.pop_front();
    return bytes;
}

std::vector<QByteArray> AudioMixer::pump() {
    std::vector<QByteArray> out;
    const qint64 now = nowMs();
    while (micQueue_.size() > size_t(kQueueLimit)) out.push_back(takeFront(micQueue_));
    while (systemQueue_.size() > size_t(kQueueLimit)) out.push_back(takeFront(systemQueue_));

    for (;;) {
        if (micQueue_.empty() && systemQueue_.empty()) return out;
        if (!micQueue_.empty() && !systemQueue_.empty()) {
            const qint64 micAt = micQueue_.front().atMs;
            size_t best = 0;
            qint64 bestDistance = std::llabs(systemQueue_[0].atMs - micAt);
            for (size_t i = 1; i < systemQueue_.size(); ++i) {
                const qint64 d = std::llabs(systemQueue_[i].atMs - micAt);
                if (d < bestDistance) {  // on equal distances the older one stays chosen
                    best = i;
                    bestDistance = d;
                }
            }
            if (bestDistance <= kPairingWindowMs) {
                const QByteArray system = std::move(systemQueue_[best].bytes);
                systemQueue_.erase(systemQueue_.begin() + qsizetype(best));
                const QByteArray mic = takeFront(micQueue_);
                out.push_back(pcm16::mixPreserveLevels(mic, system));
                continue;
            }
            const qint64 systemAt = systemQueue_.front().atMs;
            const bool systemIsCandidate = systemAt < micAt;
            const qint64 arrived = systemIsCandidate ? systemAt : micAt;
            if (now - arrived < kPartnerWaitMs) return out;
            out.push_back(takeFront(systemIsCandidate ? systemQueue_ : micQueue_));
            continue;
        }
        std::deque<TimedChunk>& only = micQueue_.empty() ? systemQueue_ : micQueue_;
        if (now - only.front().atMs < kPartnerWaitMs) return out;
        out.push_back(takeFront(only));
    }
}

void AudioMixer::bufferPending(const QByteArray& pcm) {
    const qint64 n = pcm.size();
    while (pendingBytes_ + n > kPendingCapBytes && pendingHead_ < qsizetype(pending_.size())) {
        pendingBytes_ -= pending_[size_t(pendingHead_)].size();
        pending_[size_t(pendingHead_)] = QByteArray();  // release it now
        ++pendingHead_;
    }
    if (pendingHead_ > kPendingCompactionHead && pendingHead_ > qsizetype(pending_.size()) / 2) {
        pending_.erase(pending_.begin(), pending_.begin() + pendingHead_);
        pendingHead_ = 0;
    }
    pending_.push_back(pcm);
    pendingBytes_ += n;
}

std::vector<QByteArray> AudioMixer::takePending() {
    std::vector<QByteArray> kept;
    kept.swap(pending_);
    kept.erase(kept.begin(), kept.begin() + pendingHead_);
    pendingHead_ = 0;
    pendingBytes_ = 0;
    return kept;
}

}  // namespace tarvex
