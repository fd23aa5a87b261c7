#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace tarvex {

// What an "audio_chunk" frame carries besides the audio. Empty optional members are left out.
struct AudioChunkFields {
    QString language;
    QString sttMode;
    QString customPrompt;  // optional
    QString model;         // optional
    QString sttModel;      // optional
};

// Writes the text of "audio_chunk" frames. Several go out every second, each with tens of
// kilobytes of Base64, so the text is sized first and written in one allocation: the audio is
// encoded straight into it and the strings are escaped as they are copied, with no JSON value or
// intermediate Base64 text in between. Members appear in the fixed order the server reads.
class AudioChunkFrame {
public:
    // The frame for raw PCM bytes (standard Base64 with padding).
    static QString fromPcm(QByteArrayView pcm, const AudioChunkFields& fields);
    // The frame for audio already in Base64 text, written as it is given.
    static QString fromBase64(QStringView base64, const AudioChunkFields& fields);
};

}  // namespace tarvex
