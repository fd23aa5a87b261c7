#pragma once

#include <QByteArray>
#include <QString>

namespace tarvex::server {

// Turns one segment of 16 kHz mono 16-bit PCM into text. Runs on a worker
// thread and may block; must be safe to call from several threads at once
// (or serialise itself). Throws std::exception on failure.
class SpeechRecognizer {
public:
    virtual ~SpeechRecognizer() = default;
    // `model` is the client's choice ("stt_model"), empty for the default.
    virtual QString recognize(const QByteArray& pcm, const QString& model) = 0;
};

}  // namespace tarvex::server
