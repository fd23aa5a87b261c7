#include "tests/bench/realtime_rig/stream_plan.h"

#include "app/server_link/tarvex_ws_client.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace tarvex::bench {

namespace {

constexpr int kChunkBytes = 24000;  // the client's default 0.75 s

QString sttConfigFrame(const server::SegmenterConfig& c) {
    const nlohmann::ordered_json frame{{"type", "stt_config"},
                                       {"stt_mode", "interview"},
                                       {"stt_min_flush_bytes", c.minFlushBytes},
                                       {"stt_max_flush_bytes", c.maxFlushBytes},
                                       {"stt_overlap_bytes", c.overlapBytes},
                                       {"stt_silence_threshold", c.silenceThreshold},
                                       {"stt_silence_flush_chunks", c.silenceFlushChunks},
                                       {"stt_flush_interval_ms", c.flushIntervalMs}};
    return QString::fromStdString(frame.dump());
}

}  // namespace

server::SegmenterConfig benchSegmenterConfig() {
    server::SegmenterConfig config;
    config.flushIntervalMs = 2625;
    return config;
}

StreamPlan planStream(QByteArray loop, const std::function<bool(const QByteArray&)>& givesText,
                      std::vector<PlannedSegment>* segments) {
    if (loop.isEmpty()) throw std::runtime_error("a stream needs audio");
    if (loop.size() % kChunkBytes != 0)
        loop.append(QByteArray(kChunkBytes - loop.size() % kChunkBytes, '\0'));
    StreamPlan plan;
    const server::SegmenterConfig config = benchSegmenterConfig();
    plan.sttConfig = sttConfigFrame(config);
    std::vector<QByteArray> chunks;
    for (qsizetype at = 0; at < loop.size(); at += kChunkBytes) {
        chunks.push_back(loop.mid(at, kChunkBytes));
        plan.frames.push_back(tarvex::TarvexWsClient::audioChunkFrame(
            QString::fromLatin1(chunks.back().toBase64()), QStringLiteral("en"),
            QStringLiteral("interview"), QString(), QString(), QString()));
    }

    // The server's segmenter, on the plan's clock: chunk k arrives at k chunk periods.
    qint64 now = 0;
    server::Segmenter mirror(config, [&now] { return now; });
    const size_t n = chunks.size();
    std::vector<std::vector<QByteArray>> cut(3);  // per loop, the segments in order
    std::vector<std::vector<int>> owed(3, std::vector<int>(n, 0));
    std::vector<std::vector<bool>> heard(3);
    for (size_t loopIndex = 0; loopIndex < 3; ++loopIndex) {
        for (size_t i = 0; i < n; ++i) {
            now = qint64(loopIndex * n + i) * plan.chunkMs;
            for (QByteArray& segment : mirror.push(chunks[i])) {
                bool text = false;
                if (loopIndex < 2) {
                    text = givesText(segment);
                } else {
                    // The third loop is not recognised again: it must repeat the second.
                    const size_t same = cut[2].size();
                    if (same >= cut[1].size() || segment != cut[1][same])
                        throw std::runtime_error(
                            "the stream's audio does not cut the same way every loop");
                    text = heard[1][same];
                }
                heard[loopIndex].push_back(text);
                owed[loopIndex][i] += text ? 1 : 0;
                cut[loopIndex].push_back(std::move(segment));
            }
        }
    }
    if (cut[2].size() != cut[1].size() || owed[2] != owed[1])
        throw std::runtime_error("the stream's audio does not cut the same way every loop");
    plan.firstLoop = owed[0];
    plan.laterLoops = owed[1];
    if (segments) {
        for (size_t loopIndex = 0; loopIndex < 2; ++loopIndex)
            for (const QByteArray& segment : cut[loopIndex])
                segments->push_back({segment, loopIndex == 1});
    }
    return plan;
}

}  // namespace tarvex::bench
