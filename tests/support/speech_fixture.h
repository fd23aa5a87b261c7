#pragma once

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <optional>

namespace tarvex::test {

inline bool haveSpeechSynthesis() {
    return !QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("sox")).isEmpty();
}

// Speaks `sentence` with espeak-ng into 16 kHz mono 16-bit little-endian PCM
// (files under `dir`); nothing when a tool fails.
inline std::optional<QByteArray> synthesizeSpeech(const QString& sentence, const QString& dir) {
    const QString wav = dir + QStringLiteral("/speech.wav");
    const QString raw = dir + QStringLiteral("/speech.raw");
    QProcess espeak;
    espeak.start(QStringLiteral("espeak-ng"), {"-v", "en-us", "-s", "140", "-w", wav, sentence});
    if (!espeak.waitForFinished(30000) || espeak.exitCode() != 0) return std::nullopt;
    QProcess sox;
    // -R: a fixed dither seed keeps the bytes the same on every run.
    sox.start(QStringLiteral("sox"),
              {"-R", wav, "-r", "16000", "-c", "1", "-b", "16", "-e", "signed-integer", "-L", raw});
    if (!sox.waitForFinished(30000) || sox.exitCode() != 0) return std::nullopt;
    QFile file(raw);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

}  // namespace tarvex::test
