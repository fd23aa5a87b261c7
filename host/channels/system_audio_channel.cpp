#include "system_audio_channel.h"

#include "app/platform/channels/event_channel.h"
#include "app/platform/channels/method_channel.h"
#include "host/support/host_log.h"

#include <QByteArray>
#include <QDebug>

#include <algorithm>
#include <mutex>
#include <utility>

namespace tarvex::host {

namespace {

// The listener's sink, shared by the stream handlers (UI thread) and the chunk
// callback (capture thread). The lock is held only to read or replace the slot.
struct SinkSlot {
    std::mutex mutex;
    std::shared_ptr<EventSink> sink;

    std::shared_ptr<EventSink> current() {
        std::lock_guard lock(mutex);
        return sink;
    }
    void replace(std::shared_ptr<EventSink> next) {
        std::shared_ptr<EventSink> previous;
        {
            std::lock_guard lock(mutex);
            previous = std::exchange(sink, std::move(next));
        }
        // `previous` is released here, outside the lock.
    }
};

}  // namespace

std::int32_t chunkMsFromStartArgument(const Value& argument) {
    std::int32_t chunkMs = kDefaultChunkMs;
    if (argument.isMap()) {
        const Value* value = argument.toMap().find(QStringLiteral("chunk_ms"));
        if (value && value->isInt32()) chunkMs = value->toInt32();
    }
    return std::clamp(chunkMs, kMinChunkMs, kMaxChunkMs);
}

void registerSystemAudioChannels(Messenger* messenger,
                                 std::shared_ptr<TarvexLoopbackCapture> capture) {
    if (!messenger || !capture) return;
    auto slot = std::make_shared<SinkSlot>();

    EventChannel(messenger, QStringLiteral("tarvex/system_audio_events"))
        .setStreamHandler(StreamHandler{
            [slot](const Value&, std::shared_ptr<EventSink> sink) -> std::optional<MethodResult> {
                slot->replace(std::move(sink));
                return std::nullopt;
            },
            [slot](const Value&) { slot->replace(nullptr); }});

    MethodChannel(messenger, QStringLiteral("tarvex/system_audio"))
        .setMethodCallHandler([slot, capture](const MethodCall& call, MethodReply reply) {
            if (call.method == QLatin1String("is_supported")) {
                reply(MethodResult::success(true));
            } else if (call.method == QLatin1String("start")) {
                const std::int32_t chunkMs = chunkMsFromStartArgument(call.arguments);
                // Runs on the capture thread; a chunk nobody listens to is dropped.
                auto onChunk = [slot](PcmChunk chunk) {
                    if (auto sink = slot->current()) {
                        sink->success(Value(QByteArray(reinterpret_cast<const char*>(chunk.data()),
                                                       qsizetype(chunk.size()))));
                    }
                };
                // Runs on the capture thread too. The listener learns that the capture
                // has ended, so it does not wait for chunks that never come.
                auto onError = [slot](const std::string& message) {
                    const QString text = QString::fromStdString(message);
                    qCDebug(lcHost).noquote() << "[system_audio] capture failed: " + text;
                    if (auto sink = slot->current())
                        sink->error(QString::fromLatin1(kCaptureFailedCode), text);
                };
                reply(MethodResult::success(capture->start(chunkMs, onChunk, onError)));
            } else if (call.method == QLatin1String("stop")) {
                capture->stop();
                reply(MethodResult::success());
            } else {
                reply(MethodResult::notImplemented());
            }
        });
}

}  // namespace tarvex::host
