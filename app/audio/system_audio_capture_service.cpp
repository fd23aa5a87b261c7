#include "system_audio_capture_service.h"

#include "app/support/exception_text.h"
#include "app/support/log_categories.h"
#include "app/support/scoped_flag.h"
#include "app/support/state_error.h"

#include <QDebug>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tarvex {

namespace {

constexpr double kMinChunkMs = 80;
constexpr double kMaxChunkMs = 2000;

// Chunks arrive as byte arrays; a list of integers (one per byte) is accepted too. Anything else
// is not a chunk and is skipped.
void deliverEvent(const Value& event, const SystemAudioCaptureService::ChunkCallback& onChunk) {
    if (event.isBytes()) {
        onChunk(event.toBytes());
        return;
    }
    if (!event.isList()) return;
    const ValueList& items = event.toList();
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(items.size()));
    for (const Value& item : items) {
        if (!item.isInt32() && !item.isInt64()) return;
        // Like a byte array built from integers: the low eight bits of each.
        bytes.append(static_cast<char>(item.toInt64() & 0xFF));
    }
    onChunk(std::move(bytes));
}

}  // namespace

SystemAudioCaptureService::SystemAudioCaptureService(Messenger* messenger, QObject* parent)
    : QObject(parent), methods_(messenger, kMethodChannel), events_(messenger, kEventChannel) {}

std::optional<int32_t> SystemAudioCaptureService::chunkMilliseconds(double chunkDurationSeconds) {
    if (!std::isfinite(chunkDurationSeconds)) return std::nullopt;
    // std::round rounds halves away from zero; limiting before the cast keeps it in range.
    const double ms = std::clamp(std::round(chunkDurationSeconds * 1000), kMinChunkMs, kMaxChunkMs);
    return static_cast<int32_t>(ms);
}

QCoro::Task<> SystemAudioCaptureService::start(ChunkCallback onChunk, double chunkDurationSeconds,
                                               StreamErrorCallback onStreamError) {
    if (running_ || starting_) co_return;
    const std::optional<int32_t> chunkMs = chunkMilliseconds(chunkDurationSeconds);
    if (!chunkMs)
        throw StateError(QStringLiteral("Invalid chunk duration: %1 s").arg(chunkDurationSeconds));

    QPointer<SystemAudioCaptureService> self(this);
    const ScopedFlag<SystemAudioCaptureService> starting(self,
                                                         &SystemAudioCaptureService::starting_);
    const quint64 ticket = generation_;

    startStreamError_ = nullptr;
    // Listen first, so that no chunk sent right after the start is lost.
    EventCallbacks callbacks;
    callbacks.onEvent = [onChunk = std::move(onChunk)](const Value& event) {
        try {
            deliverEvent(event, onChunk);
        } catch (const std::exception& e) {
            qCDebug(lcAudio).noquote()
                << "[system_audio] event decode failed: " + QString::fromUtf8(e.what());
        } catch (...) {
            qCDebug(lcAudio).noquote() << "[system_audio] event decode failed: unknown error";
        }
    };
    callbacks.onError = [self, ticket, onStreamError = std::move(onStreamError)](
                            const QString& code, const QString& message) {
        const auto error = std::make_exception_ptr(PlatformException(code, message));
        qCDebug(lcAudio).noquote() << "[system_audio] stream error: " + exceptionText(error);
        if (self) self->handleStreamError(ticket, error, onStreamError);
    };
    subscription_ = events_.listen(std::move(callbacks));

    const QString method = QStringLiteral("start");
    Value argument(ValueMap{{QStringLiteral("chunk_ms"), *chunkMs}});
    Value reply;
    try {
        reply = co_await methods_.invokeMethod(method, std::move(argument));
    } catch (...) {
        // A stop while the start was pending has already cleaned up, and wins.
        if (!self || ticket != generation_) co_return;
        startStreamError_ = nullptr;
        cancelSubscription();
        throw;
    }
    if (!self || ticket != generation_) co_return;
    const bool confirmed = reply.isBool() && reply.toBool();
    if (confirmed && !startStreamError_) {
        running_ = true;
        co_return;
    }
    if (!confirmed) {
        startStreamError_ = nullptr;
        cancelSubscription();
        throw StateError(kStartFailed);
    }
    // The capture failed before the confirmation came: the host still counts it as running
    // until it is told to stop.
    const std::exception_ptr failure = std::exchange(startStreamError_, nullptr);
    co_await stop();
    std::rethrow_exception(failure);
}

QCoro::Task<> SystemAudioCaptureService::stop() {
    if (!running_ && !subscription_) co_return;
    running_ = false;
    ++generation_;
    // Taken now, so a start made while the host stops keeps its own subscription;
    // chunks still flow to this one until the host has stopped.
    std::unique_ptr<EventSubscription> subscription = std::move(subscription_);
    const QString method = QStringLiteral("stop");
    Value none;
    try {
        co_await methods_.invokeMethod(method, std::move(none));
    } catch (...) {
        // Stopping must always succeed, so it can be used to reset.
        qCDebug(lcAudio).noquote()
            << "[system_audio] stop failed: " + exceptionText(std::current_exception());
    }
    if (subscription) subscription->cancel();
}

void SystemAudioCaptureService::handleStreamError(quint64 ticket, std::exception_ptr error,
                                                  const StreamErrorCallback& onStreamError) {
    // A run that is stopping or stopped has nothing left to report.
    if (ticket != generation_) return;
    if (starting_) {
        if (!startStreamError_) startStreamError_ = error;
        return;
    }
    if (!running_) return;
    stopAfterStreamError(error, onStreamError);
}

QCoro::Task<> SystemAudioCaptureService::stopAfterStreamError(std::exception_ptr error,
                                                              StreamErrorCallback report) {
    // The host's capture has ended but stays marked running until it is told to stop.
    co_await stop();
    if (report) report(error);
}

void SystemAudioCaptureService::cancelSubscription() {
    if (!subscription_) return;
    subscription_->cancel();
    subscription_.reset();
}

}  // namespace tarvex
