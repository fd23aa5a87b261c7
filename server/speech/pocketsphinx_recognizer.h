#pragma once

#include "server/speech/speech_recognizer.h"

#include <QString>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace tarvex::server {

// Where a pocketsphinx model lives on disk.
struct PocketsphinxModel {
    QString acousticModel;  // directory with mdef, means, variances, ...
    QString languageModel;  // n-gram model, ARPA or binary
    QString dictionary;     // pronunciation dictionary
};

// The offline default recogniser: US English with pocketsphinx's generic model. The `model`
// argument of recognize() is ignored; there is only one.
//
// Decoders are not thread-safe and take about a second and tens of MB each to load, so up to
// maxDecoders of them are created on first need and lent to one recognize() call at a time;
// further callers wait for one to come back.
//
// Each segment is decoded on its own: the cepstral mean is taken from the segment itself (the model
// was trained with per-utterance normalisation) rather than carried over from whatever the decoder
// heard before, so the text depends only on the audio, not on other clients or on which decoder
// took the call.
class PocketsphinxRecognizer final : public SpeechRecognizer {
public:
    // The paths the Debian package pocketsphinx-en-us installs.
    static PocketsphinxModel defaultModel();

    // Throws std::runtime_error naming the first model file that is missing or unreadable, and
    // std::invalid_argument when maxDecoders is below 1. Loads no decoder yet.
    explicit PocketsphinxRecognizer(PocketsphinxModel model = defaultModel(), int maxDecoders = 2);
    // No recognize() call may still be running.
    ~PocketsphinxRecognizer() override;

    PocketsphinxRecognizer(const PocketsphinxRecognizer&) = delete;
    PocketsphinxRecognizer& operator=(const PocketsphinxRecognizer&) = delete;

    // `pcm` is 16 kHz mono signed 16-bit little-endian; a trailing odd byte is ignored. Returns
    // the words heard, space-separated, or an empty string. Throws
    // std::runtime_error when the model cannot be loaded or decoding fails.
    QString recognize(const QByteArray& pcm, const QString& model) override;

    int maxDecoders() const { return maxDecoders_; }
    // Decoders loaded or being loaded; never more than maxDecoders().
    int decoderCount() const;

private:
    class Decoder;

    std::unique_ptr<Decoder> acquire();
    void release(std::unique_ptr<Decoder> decoder);
    void discard(std::unique_ptr<Decoder> decoder);

    const PocketsphinxModel model_;
    const int maxDecoders_;

    mutable std::mutex mutex_;
    std::condition_variable returned_;
    std::vector<std::unique_ptr<Decoder>> idle_;
    int created_ = 0;
};

}  // namespace tarvex::server
