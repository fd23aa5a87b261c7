#pragma once

#include "microphone_recorder.h"
#include "pcm_converter.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class QAudioSource;
class QIODevice;

namespace tarvex {

// The default microphone through Qt Multimedia. Asks the device for the configured
// format; a device that refuses it records in its own preferred format, which is
// converted to the configured rate, mono, 16-bit before delivery.
class QtMicrophoneRecorder final : public QObject, public MicrophoneRecorder {
    Q_OBJECT
public:
    explicit QtMicrophoneRecorder(QObject* parent = nullptr);
    ~QtMicrophoneRecorder() override;

    QCoro::Task<bool> hasPermission() override;
    // A start while recording begins a new recording.
    QCoro::Task<> start(RecordingConfig config) override;
    void setStreamHandlers(MicrophoneStreamHandlers handlers) override;
    QCoro::Task<> stop() override;

    // The format the device records in while running, else nothing.
    std::optional<PcmFormat> deviceFormat() const;
    bool isConverting() const { return converter_.has_value(); }

private:
    void onReadyRead();
    void onStateChanged();
    void release();

    std::unique_ptr<QAudioSource> source_;
    QPointer<QIODevice> io_;
    std::optional<PcmConverter> converter_;
    MicrophoneStreamHandlers handlers_;
};

}  // namespace tarvex
