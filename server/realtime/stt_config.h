#pragma once

#include "server/realtime/segmenter.h"

#include <QStringList>

#include <nlohmann/json.hpp>

namespace tarvex::server {

// The ranges a client's "stt_config" numbers are held to, so that no configuration can make a
// connection cost more than ordinary audio does: no segment longer than a minute of 16 kHz
// 16-bit mono audio or shorter than a tenth of a second, and an overlap of at most half a
// segment, so that each cut moves on by at least half of one.
namespace stt_limits {
inline constexpr qint64 kMaxSegmentBytes = Segmenter::kMaxSegmentBytes;  // 60 s
inline constexpr qint64 kMinSegmentBytes = 3200;                         // 0.1 s
inline constexpr qint64 kMaxSilenceThreshold = 32768;  // no chunk is louder on average
inline constexpr qint64 kMaxSilenceFlushChunks = 1000;
inline constexpr qint64 kMaxFlushIntervalMs = 10 * 60 * 1000;
}  // namespace stt_limits

struct SttConfigReading {
    SegmenterConfig config;
    // One note per number that was out of range and clamped: the client's tuning window allows
    // values beyond these ranges, so this is routine, for the log rather than for the client.
    QStringList adjustments;
    // One note per member that is not an integer at all (and was left at its default): a fault
    // of the client's, to be told.
    QStringList invalid;
};

// The six numbers of an "stt_config" message, each clamped to its range; an absent number keeps
// the client's default.
SttConfigReading readSttConfig(const nlohmann::json& message);

}  // namespace tarvex::server
