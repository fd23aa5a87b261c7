#pragma once

#include "server/realtime/segmenter.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

namespace tarvex::bench {

// What every benchmark stream sends, chunk by chunk in a loop, and which chunks the server
// answers with a transcript: the server's own Segmenter run over the same chunks tells.
struct StreamPlan {
    QString sttConfig;            // sent once, first
    std::vector<QString> frames;  // the "audio_chunk" frames of one loop
    int chunkMs = 750;
    // Transcripts owed once chunk n of the stream (counted from its start) is in: chunks of the
    // first loop differ from those of the later ones by what the segmenter held before.
    std::vector<int> firstLoop;
    std::vector<int> laterLoops;

    int transcriptsAfter(qint64 chunk) const {
        const qint64 n = qint64(frames.size());
        return chunk < n ? firstLoop[size_t(chunk)] : laterLoops[size_t(chunk % n)];
    }
};

// The client's default segmentation, except for the flush interval: 2625 ms instead of 3000
// cuts at the same chunk (the fourth 0.75 s chunk after speech begins), but not on the edge, so
// that a few milliseconds of network jitter cannot move the cut to the next chunk and make the
// server's segments differ from the plan's.
server::SegmenterConfig benchSegmenterConfig();

// One segment the plan expects the server to hand to its recogniser.
struct PlannedSegment {
    QByteArray pcm;
    bool laterLoop = false;  // cut during a later loop (those repeat every loop)
};

// Cuts `loop` (16 kHz mono 16-bit PCM, padded with silence to whole chunks) into 0.75 s chunks.
// `givesText` says whether the recogniser answers a segment with text (the server sends no
// transcript for an empty one). Throws std::runtime_error when the loop does not cut the same
// way every time round (it must begin and end with silence). `segments`, when given, receives
// the segments of the first two loops.
StreamPlan planStream(QByteArray loop, const std::function<bool(const QByteArray&)>& givesText,
                      std::vector<PlannedSegment>* segments = nullptr);

}  // namespace tarvex::bench
