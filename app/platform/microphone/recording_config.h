#pragma once

namespace tarvex {

enum class AudioEncoding { pcm16bits };

// What the microphone is asked for at every start.
struct RecordingConfig {
    AudioEncoding encoding = AudioEncoding::pcm16bits;
    int sampleRate = 16000;
    int numChannels = 1;
    int bitRate = 256000;
    bool autoGain = false;
    bool echoCancel = false;
    bool noiseSuppress = false;

    friend bool operator==(const RecordingConfig&, const RecordingConfig&) = default;
};

}  // namespace tarvex
