#pragma once

#include "server/openai/openai_config.h"
#include "server/speech/speech_recognizer.h"

namespace tarvex::server {

// Recognition through any OpenAI-compatible "/v1/audio/transcriptions" endpoint: each segment is
// sent as a 16 kHz mono WAV file. The client's "stt_model" wins over the configured model.
class OpenAiTranscriptionRecognizer final : public SpeechRecognizer {
public:
    explicit OpenAiTranscriptionRecognizer(OpenAiEndpointConfig config);
    QString recognize(const QByteArray& pcm, const QString& model) override;

private:
    OpenAiEndpointConfig config_;
};

// A RIFF/WAVE file holding 16 kHz mono signed 16-bit PCM (a trailing odd byte is dropped).
QByteArray wavFromPcm16Mono16k(const QByteArray& pcm);

}  // namespace tarvex::server
