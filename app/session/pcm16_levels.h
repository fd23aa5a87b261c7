#pragma once

#include <QByteArray>

// Level measures and mixing of 16-bit signed little-endian mono PCM. A trailing odd byte is never
// read as a sample.
namespace tarvex::pcm16 {

inline constexpr int kAudibleMean = 25;
inline constexpr int kAudiblePeak = 260;
inline constexpr int kMixHeadroom = 30000;
inline constexpr double kAgcTarget = 9000.0;
inline constexpr double kAgcMinGain = 0.6;
inline constexpr double kAgcMaxGain = 4.0;
inline constexpr double kAgcSilenceRms = 1.0;

// Largest absolute sample (up to 32768); 0 for fewer than 2 bytes.
int maxAbs(const QByteArray& pcm);
// Mean absolute sample, rounded toward zero; 0 for fewer than 2 bytes.
int meanAbs(const QByteArray& pcm);
bool looksAudible(const QByteArray& pcm);

// Mixes a microphone chunk with a system chunk without clipping the louder one: an inaudible side
// is left out, two audible sides are added under a common scale that keeps their peaks' sum within
// the headroom.
QByteArray mixPreserveLevels(const QByteArray& mic, const QByteArray& system);

// Levels a system chunk towards the target RMS; `gain` is the smoothed gain carried from chunk to
// chunk and is updated (silence leaves it alone and passes the chunk through).
QByteArray applyAgc(const QByteArray& pcm, double& gain);

}  // namespace tarvex::pcm16
