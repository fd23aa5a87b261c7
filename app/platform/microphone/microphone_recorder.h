#pragma once

#include "recording_config.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <stdexcept>

namespace tarvex {

// A failure of the microphone device: it cannot start, or its stream broke.
class MicrophoneError : public std::runtime_error {
public:
    explicit MicrophoneError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// Where the recorder's stream goes while somebody listens.
struct MicrophoneStreamHandlers {
    // Byte blocks of any size that together form the continuous PCM signal.
    std::function<void(const QByteArray& block)> onData;
    // The stream broke; no more data follows until the next start.
    std::function<void(std::exception_ptr error)> onError;
};

// The platform's microphone recorder: one per MicCaptureService, reused by every run.
class MicrophoneRecorder {
public:
    virtual ~MicrophoneRecorder() = default;

    // Whether the platform lets this program use the microphone.
    virtual QCoro::Task<bool> hasPermission() = 0;
    // Starts recording in the configured format; throws MicrophoneError when it cannot.
    virtual QCoro::Task<> start(RecordingConfig config) = 0;
    // Sets where blocks and the stream error go; empty handlers stop the delivery.
    virtual void setStreamHandlers(MicrophoneStreamHandlers handlers) = 0;
    // Stops recording; nothing is delivered afterwards.
    virtual QCoro::Task<> stop() = 0;
};

}  // namespace tarvex
