#include "mic_capture_service.h"

#include "app/support/log_categories.h"
#include "app/support/scoped_flag.h"
#include "app/support/state_error.h"

#include <QDebug>
#include <QPointer>

#include <cmath>

namespace tarvex {

namespace {

void logUncaughtError(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        qCWarning(lcAudio).noquote()
            << "[mic_capture] stream error: " + QString::fromUtf8(e.what());
    } catch (...) {
        qCWarning(lcAudio).noquote() << "[mic_capture] stream error: unknown error";
    }
}

}  // namespace

MicCaptureService::MicCaptureService(std::unique_ptr<MicrophoneRecorder> recorder,
                                     UncaughtErrorHandler uncaughtErrors, QObject* parent)
    : QObject(parent),
      recorder_(std::move(recorder)),
      uncaughtErrors_(uncaughtErrors ? std::move(uncaughtErrors) : logUncaughtError) {}

MicCaptureService::~MicCaptureService() {
    if (subscribed_) recorder_->setStreamHandlers({});
}

std::optional<qint64> MicCaptureService::chunkSizeBytes(double chunkDurationSeconds) {
    if (!std::isfinite(chunkDurationSeconds)) return std::nullopt;
    // std::round rounds halves away from zero.
    const double samples = std::round(chunkDurationSeconds * kSampleRate);
    if (samples < 1 || samples > double(kSampleRate) * 3600) return std::nullopt;
    return static_cast<qint64>(samples) * 2;
}

QCoro::Task<bool> MicCaptureService::ensurePermission() {
    const bool allowed = co_await recorder_->hasPermission();
    co_return allowed;
}

QCoro::Task<> MicCaptureService::start(ChunkCallback onChunk, VoiceSettingsSnapshot settings,
                                       StreamErrorCallback onStreamError) {
    if (running_ || starting_) co_return;
    QPointer<MicCaptureService> self(this);
    const ScopedFlag<MicCaptureService> starting(self, &MicCaptureService::starting_);
    const quint64 ticket = generation_;

    const bool allowed = co_await ensurePermission();
    // A stop while the start was pending wins: nothing starts.
    if (!self || ticket != generation_) co_return;
    if (!allowed) throw StateError(kPermissionError);

    const double duration = settings.chunkDurationSeconds();
    const std::optional<qint64> chunkSize = chunkSizeBytes(duration);
    if (!chunkSize) throw StateError(QStringLiteral("Invalid chunk duration: %1 s").arg(duration));

    const RecordingConfig config = recordingConfig();
    co_await recorder_->start(config);
    if (!self) co_return;
    if (ticket != generation_) {
        co_await recorder_->stop();
        co_return;
    }

    running_ = true;
    const qint64 size = *chunkSize;
    recorder_->setStreamHandlers(MicrophoneStreamHandlers{
        [this, size, onChunk = std::move(onChunk)](const QByteArray& block) {
            handleIncomingBytes(block, size, onChunk);
        },
        [this, onStreamError = std::move(onStreamError)](std::exception_ptr error) {
            handleStreamError(error, onStreamError);
        },
    });
    subscribed_ = true;
}

QCoro::Task<> MicCaptureService::stop() {
    if (!running_) {
        if (starting_) ++generation_;
        co_return;
    }
    // First, so that blocks still in flight are dropped.
    running_ = false;
    ++generation_;
    if (subscribed_) {
        recorder_->setStreamHandlers({});
        subscribed_ = false;
    }
    // An incomplete chunk is never delivered.
    queue_.clear();
    co_await recorder_->stop();
}

void MicCaptureService::handleIncomingBytes(const QByteArray& block, qint64 chunkSize,
                                            const ChunkCallback& onChunk) {
    if (!running_) return;
    queue_.append(block);
    // The callback may stop the capture; then the rest of this block is dropped too.
    while (running_) {
        std::optional<QByteArray> chunk = queue_.pop(chunkSize);
        if (!chunk) break;
        onChunk(std::move(*chunk));
    }
}

void MicCaptureService::handleStreamError(std::exception_ptr error,
                                          const StreamErrorCallback& onStreamError) {
    // Copied first: dropping the handlers below destroys the one this call came through.
    StreamErrorCallback report = onStreamError ? onStreamError : uncaughtErrors_;
    // The subscription ends with its first error.
    recorder_->setStreamHandlers({});
    subscribed_ = false;
    stopAfterStreamError(error, std::move(report));
}

QCoro::Task<> MicCaptureService::stopAfterStreamError(std::exception_ptr error,
                                                      StreamErrorCallback report) {
    co_await stop();
    // Nobody awaits this: the error goes to the run's own callback, else where unawaited ones go.
    report(error);
}

}  // namespace tarvex
