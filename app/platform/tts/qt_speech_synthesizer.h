#pragma once

#include "app/platform/tts/speech_synthesizer.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTextToSpeech>
#include <QTimer>
#include <QVoice>

#include <chrono>
#include <functional>
#include <memory>

namespace tarvex {

struct QtSpeechSynthesizerOptions {
    // A QTextToSpeech engine name ("speechd", "flite", "sapi", "winrt"); empty
    // for Qt's default.
    QString engine;
    // An utterance that has not ended after base + perCharacter × its length
    // counts as failed and is stopped. Some setups never report the end: a
    // speech-dispatcher without a working audio output stays "speaking" for
    // ever, and a caller awaiting speak() must not wait with it.
    std::chrono::milliseconds utteranceBaseLimit{15000};
    std::chrono::milliseconds utteranceLimitPerCharacter{200};
};

// Maps the program's rate (0.2 slowest, 0.5 normal, 1.2 fastest) onto
// QTextToSpeech's -1 … 1 with 0 as normal, linearly on either side of normal.
double qtSpeechRate(double rate);

// The synthesiser on QTextToSpeech (speech-dispatcher on Linux, SAPI/WinRT on
// Windows). The engine is created on first use, since connecting can take
// seconds; an engine that fails to start is dropped and tried again on the next
// request.
class QtSpeechSynthesizer final : public QObject, public SpeechSynthesizer {
    Q_OBJECT
public:
    explicit QtSpeechSynthesizer(QtSpeechSynthesizerOptions options = {},
                                 QObject* parent = nullptr);
    ~QtSpeechSynthesizer() override;

    void setAwaitSpeakCompletion(bool on) override { awaitCompletion_ = on; }
    // How long after the request the engine is made: after the first frames of the windows.
    static constexpr std::chrono::milliseconds kPrepareDelay{400};
    // Makes the engine once the windows are on screen.
    QCoro::Task<> prepare() override;
    // Every voice of every locale the engine offers; gender only where the
    // engine knows it.
    Value voices() override;
    void setVolume(double volume) override;
    void setSpeechRate(double rate) override;
    void setVoice(QMap<QString, QString> voice) override;
    QCoro::Task<> speak(QString text) override;
    void stop() override;

private:
    struct Utterance {
        std::function<void(bool)> done;
        bool started = false;
    };

    QTextToSpeech* engine();
    // Takes an engine made elsewhere (or throws its failure).
    QTextToSpeech* adopt(QTextToSpeech* created);
    void collectVoices(QTextToSpeech& engine);
    void onStateChanged(QTextToSpeech::State state);
    // Reports the waiting speak(), if any.
    void finishUtterance(bool completed);

    QtSpeechSynthesizerOptions options_;
    QPointer<QTextToSpeech> engine_;
    QList<QVoice> voices_;
    bool voicesCollected_ = false;
    bool awaitCompletion_ = false;
    std::unique_ptr<Utterance> utterance_;
    QTimer watchdog_;
};

}  // namespace tarvex
