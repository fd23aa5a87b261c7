#pragma once

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace tarvex::test {

inline bool haveSpeechSynthesis() {
    return !QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("sox")).isEmpty();
}

// Runs a tool to completion; returns what went wrong, or an empty string.
inline QString runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        return program + QStringLiteral(" did not finish: ") + process.errorString();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return program + QStringLiteral(" failed: ") +
               QString::fromLocal8Bit(process.readAllStandardError());
    return {};
}

// Speaks `sentence` with espeak-ng into 16 kHz mono 16-bit little-endian PCM, using
// `basePath` + ".wav" / ".raw" as scratch files. Throws std::runtime_error when a tool fails.
inline QByteArray synthesizeSpeech(const QString& sentence, const QString& basePath) {
    const QString wav = basePath + QStringLiteral(".wav");
    const QString raw = basePath + QStringLiteral(".raw");
    QString error =
        runTool(QStringLiteral("espeak-ng"), {"-v", "en-us", "-s", "140", "-w", wav, sentence});
    // -R: sox dithers while resampling; a fixed seed keeps the bytes, and so the text, stable.
    if (error.isEmpty())
        error = runTool(QStringLiteral("sox"), {"-R", wav, "-r", "16000", "-c", "1", "-b", "16",
                                                "-e", "signed-integer", "-L", raw});
    if (!error.isEmpty()) throw std::runtime_error(error.toStdString());
    QFile file(raw);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("no audio written for: " + sentence.toStdString());
    return file.readAll();
}

}  // namespace tarvex::test
