#pragma once

#include "app/platform/channels/event_channel.h"
#include "app/platform/channels/method_channel.h"

#include <QObject>

#include <exception>

#include <functional>
#include <memory>

namespace tarvex {

// Asks the host for the system's audio output (loopback capture) and hands each PCM
// chunk it sends to a callback. The host does the capture; this is the application's
// end of "tarvex/system_audio" and "tarvex/system_audio_events".
class SystemAudioCaptureService : public QObject {
    Q_OBJECT
public:
    using ChunkCallback = std::function<void(QByteArray chunk)>;
    // Receives, once capture has stopped, the host's report (a PlatformException) that the
    // capture of a running start failed.
    using StreamErrorCallback = std::function<void(std::exception_ptr)>;

    static inline const QString kMethodChannel = QStringLiteral("tarvex/system_audio");
    static inline const QString kEventChannel = QStringLiteral("tarvex/system_audio_events");
    static inline const QString kStartFailed = QStringLiteral("Native loopback start failed");

    explicit SystemAudioCaptureService(Messenger* messenger, QObject* parent = nullptr);

    // Completes when the host has confirmed the start. A start while running (or starting)
    // returns at once and keeps the active callbacks. Throws StateError kStartFailed when
    // the host could not start, the channel's error when the host could not be asked, the
    // host's stream error (a PlatformException) when the capture failed before the start was
    // confirmed, and StateError for a chunk duration that is not a number. When the capture
    // fails later, the service stops and hands the error to `onStreamError`.
    QCoro::Task<> start(ChunkCallback onChunk, double chunkDurationSeconds,
                        StreamErrorCallback onStreamError = {});
    // Never throws, so it can always be used to reset.
    QCoro::Task<> stop();

    bool isRunning() const { return running_; }

    // The chunk length sent to the host: milliseconds, rounded half away from zero,
    // limited to 80..2000. Nothing for a duration that is not a finite number.
    static std::optional<int32_t> chunkMilliseconds(double chunkDurationSeconds);

private:
    void cancelSubscription();
    void handleStreamError(quint64 ticket, std::exception_ptr error,
                           const StreamErrorCallback& onStreamError);
    QCoro::Task<> stopAfterStreamError(std::exception_ptr error, StreamErrorCallback report);

    MethodChannel methods_;
    EventChannel events_;
    std::unique_ptr<EventSubscription> subscription_;
    bool running_ = false;
    bool starting_ = false;
    // Changes with every stop, so a start that was overtaken by a stop does not go on.
    quint64 generation_ = 0;
    // A capture failure the host reported while the start still waited for its reply.
    std::exception_ptr startStreamError_;
};

}  // namespace tarvex
