#pragma once

#include "app/audio/byte_queue.h"
#include "app/platform/microphone/microphone_recorder.h"
#include "app/preferences/voice_settings_snapshot.h"

#include <QObject>

#include <exception>
#include <functional>
#include <memory>

namespace tarvex {

// Turns the default microphone into equal-sized chunks of 16-bit mono PCM at 16 kHz,
// each as long as the tuning record's chunk duration. Knows nothing of servers or modes:
// chunks go to the callback given at start.
class MicCaptureService : public QObject {
    Q_OBJECT
public:
    using ChunkCallback = std::function<void(QByteArray chunk)>;
    // Receives the error of a stream that broke while capturing, once capture has stopped.
    using StreamErrorCallback = std::function<void(std::exception_ptr)>;
    // Receives an error nobody awaits (a stream that broke, in a run started without a
    // stream error callback).
    using UncaughtErrorHandler = std::function<void(std::exception_ptr)>;

    static constexpr int kSampleRate = 16000;
    static inline const QString kPermissionError =
        QStringLiteral("Microphone permission not granted");

    // The recorder lives as long as the service. Without a handler, uncaught errors are logged.
    explicit MicCaptureService(std::unique_ptr<MicrophoneRecorder> recorder,
                               UncaughtErrorHandler uncaughtErrors = {}, QObject* parent = nullptr);
    ~MicCaptureService() override;

    // Completes when capture runs. A start while running (or starting) returns at once and
    // keeps the active callbacks and chunk length. Throws StateError without permission or
    // with a chunk duration that gives no usable chunk, and the recorder's error when the
    // device does not start. When the stream breaks later, capture stops and the error goes
    // to `onStreamError`, or without one to the uncaught-error handler.
    QCoro::Task<> start(ChunkCallback onChunk, VoiceSettingsSnapshot settings,
                        StreamErrorCallback onStreamError = {});
    // Completes when the recorder has stopped; an incomplete chunk is discarded. Never throws.
    QCoro::Task<> stop();
    QCoro::Task<bool> ensurePermission();

    bool isRunning() const { return running_; }
    qint64 queuedBytes() const { return queue_.queuedCount(); }

    // Bytes of one chunk: the duration in 16 kHz samples, rounded half away from zero, times 2.
    // Nothing when that is not a whole positive number of samples up to an hour.
    static std::optional<qint64> chunkSizeBytes(double chunkDurationSeconds);

    static RecordingConfig recordingConfig() { return RecordingConfig{}; }

private:
    void handleIncomingBytes(const QByteArray& block, qint64 chunkSize,
                             const ChunkCallback& onChunk);
    void handleStreamError(std::exception_ptr error, const StreamErrorCallback& onStreamError);
    QCoro::Task<> stopAfterStreamError(std::exception_ptr error, StreamErrorCallback report);

    std::unique_ptr<MicrophoneRecorder> recorder_;
    UncaughtErrorHandler uncaughtErrors_;
    ByteQueue queue_;
    bool subscribed_ = false;
    bool running_ = false;
    bool starting_ = false;
    // Changes with every stop, so a start that was overtaken by a stop does not go on.
    quint64 generation_ = 0;
};

}  // namespace tarvex
