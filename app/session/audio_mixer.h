#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <deque>
#include <functional>
#include <vector>

namespace tarvex {

// One queued audio chunk of the mixing pipeline.
struct TimedChunk {
    qint64 atMs = 0;  // mixer-clock time of arrival
    QByteArray bytes;
};

// Turns microphone and system-audio chunks (16-bit mono PCM) into one stream: a chunk waits a
// little for a partner from the other source that arrived close to it in time, and a pair goes out
// as one mixed chunk. It also keeps the newest audio while the link to the server is down.
// It knows nothing of the link or of the session: callers queue chunks, run `pump()` and hand
// on what it returns, and decide themselves when audio is to be kept instead of sent.
class AudioMixer {
public:
    // Queued chunks per source beyond which the oldest goes out alone.
    static constexpr int kQueueLimit = 10;
    // Largest distance between arrival times that still makes a pair.
    static constexpr qint64 kPairingWindowMs = 180;
    // How long a chunk waits for a partner before it goes out alone.
    static constexpr qint64 kPartnerWaitMs = 260;
    // 16.384 s of 16 kHz mono PCM.
    static constexpr qint64 kPendingCapBytes = 524288;
    // Dropped pending entries are released one by one but erased from the list in batches.
    static constexpr qsizetype kPendingCompactionHead = 128;

    // Monotonic milliseconds.
    using Clock = std::function<qint64()>;

    // Arrival times count from the moment the mixer is made.
    explicit AudioMixer(Clock clock);

    void queueMic(const QByteArray& pcm);
    // `level` runs the chunk through the system-audio level control first.
    void queueSystem(const QByteArray& pcm, bool level);
    // One mixing pass: returns, in order, what is ready to go out now.
    std::vector<QByteArray> pump();
    void clearQueues();
    void clearSystemQueue();
    // The queued microphone chunks, oldest first, unmixed; the queue is empty afterwards. For
    // when system audio ends and no partner will come.
    std::vector<QByteArray> takeMicQueue();

    // Levels a system chunk with the smoothed gain, which it updates; the gain carries over from
    // chunk to chunk and is never reset.
    QByteArray applySystemAgc(const QByteArray& pcm);
    double systemAgcGain() const { return systemAgcGain_; }

    // Keeps a chunk that cannot go out now, dropping the oldest kept audio beyond the cap. A
    // single chunk larger than the cap is still kept.
    void bufferPending(const QByteArray& pcm);
    // Everything kept, oldest first; the buffer is empty afterwards.
    std::vector<QByteArray> takePending();
    qint64 pendingBytes() const { return pendingBytes_; }
    // Entries the buffer holds in memory, dropped ones not yet erased included.
    qsizetype pendingSlots() const { return qsizetype(pending_.size()); }

    const std::deque<TimedChunk>& micQueue() const { return micQueue_; }
    const std::deque<TimedChunk>& systemQueue() const { return systemQueue_; }

private:
    qint64 nowMs() const { return clock_() - origin_; }
    static QByteArray takeFront(std::deque<TimedChunk>& queue);

    Clock clock_;
    qint64 origin_ = 0;
    double systemAgcGain_ = 1.0;
    std::deque<TimedChunk> micQueue_;
    std::deque<TimedChunk> systemQueue_;
    std::vector<QByteArray> pending_;
    qint64 pendingBytes_ = 0;
    // Index of the oldest live entry of `pending_`.
    qsizetype pendingHead_ = 0;
};

}  // namespace tarvex
