#pragma once

#include "host/loopback/tarvex_loopback_capture.h"

#include <cstdint>
#include <memory>

namespace tarvex {
class Messenger;
class Value;
}  // namespace tarvex

namespace tarvex::host {

inline constexpr std::int32_t kDefaultChunkMs = 600;
inline constexpr std::int32_t kMinChunkMs = 80;
inline constexpr std::int32_t kMaxChunkMs = 2000;
// The error code of the event that reports a failed capture; the message is the capture's.
inline constexpr char kCaptureFailedCode[] = "capture_failed";

// The chunk length asked for by a "start" argument: the map's 32-bit "chunk_ms",
// else 600; limited to 80..2000.
std::int32_t chunkMsFromStartArgument(const Value& argument);

// Installs "tarvex/system_audio" (start, stop, is_supported) and the event stream
// "tarvex/system_audio_events" that carries every captured chunk as bytes, and a failed
// capture as an error with kCaptureFailedCode. Only the main window gets these. Does
// nothing without a messenger or capture.
void registerSystemAudioChannels(Messenger* messenger,
                                 std::shared_ptr<TarvexLoopbackCapture> capture);

}  // namespace tarvex::host
