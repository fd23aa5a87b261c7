#pragma once

#include "server/speech/speech_recognizer.h"

namespace tarvex::server {

// Benchmarks and tests only (tarvex-server --scripted-backends): hears every segment as the same
// text at once, so that what is measured is the server around the recogniser.
class ScriptedRecognizer final : public SpeechRecognizer {
public:
    static constexpr const char* kTranscript = "scripted transcript";

    QString recognize(const QByteArray&, const QString&) override {
        return QString::fromLatin1(kTranscript);
    }
};

}  // namespace tarvex::server
