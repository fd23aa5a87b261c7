#include "server/realtime/stt_config.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace tarvex::server {

namespace {

using namespace stt_limits;

// Nothing when the member is absent; its value, saturated to qint64, when it is an integer;
// nothing with `notInteger` set otherwise.
std::optional<qint64> integerMember(const nlohmann::json& message, const char* key,
                                    bool& notInteger) {
    notInteger = false;
    const auto it = message.find(key);
    if (it == message.end()) return std::nullopt;
    if (it->is_number_unsigned()) {
        const auto u = it->get<std::uint64_t>();
        return u > std::uint64_t(std::numeric_limits<qint64>::max())
                   ? std::numeric_limits<qint64>::max()
                   : qint64(u);
    }
    if (it->is_number_integer()) return it->get<qint64>();
    notInteger = true;
    return std::nullopt;
}

}  // namespace

SttConfigReading readSttConfig(const nlohmann::json& message) {
    SttConfigReading reading;
    SegmenterConfig& c = reading.config;
    auto take = [&](const char* key, qint64& field, qint64 low, qint64 high) {
        bool notInteger = false;
        const std::optional<qint64> value = integerMember(message, key, notInteger);
        if (notInteger)
            reading.invalid << QStringLiteral("%1 is not an integer; %2 is used")
                                   .arg(QLatin1String(key))
                                   .arg(field);
        if (!value) {
            field = std::clamp(field, low, high);
            return;
        }
        field = std::clamp(*value, low, high);
        if (field != *value)
            reading.adjustments << QStringLiteral("%1 %2 is outside %3..%4; %5 is used")
                                       .arg(QLatin1String(key))
                                       .arg(*value)
                                       .arg(low)
                                       .arg(high)
                                       .arg(field);
    };
    take("stt_min_flush_bytes", c.minFlushBytes, 0, kMaxSegmentBytes);
    take("stt_max_flush_bytes", c.maxFlushBytes, std::max(kMinSegmentBytes, c.minFlushBytes),
         kMaxSegmentBytes);
    take("stt_overlap_bytes", c.overlapBytes, 0, c.maxFlushBytes / 2);
    take("stt_silence_threshold", c.silenceThreshold, 0, kMaxSilenceThreshold);
    take("stt_silence_flush_chunks", c.silenceFlushChunks, 0, kMaxSilenceFlushChunks);
    take("stt_flush_interval_ms", c.flushIntervalMs, 0, kMaxFlushIntervalMs);
    return reading;
}

}  // namespace tarvex::server
