#pragma once

#include "app/platform/tts/speech_synthesizer.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTextToSpeech>
#include <QThread>
#include <QTimer>
#include <QVoice>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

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
    // An engine not used for this long is let go. Speech-dispatcher keeps its output modules,
    // and the sound streams they hold open, for as long as a client is connected.
    std::chrono::milliseconds idleRelease{std::chrono::minutes(3)};
};

// Maps the program's rate (0.2 slowest, 0.5 normal, 1.2 fastest) onto
// QTextToSpeech's -1 … 1 with 0 as normal, linearly on either side of normal.
double qtSpeechRate(double rate);

// The synthesiser on QTextToSpeech (speech-dispatcher on Linux, SAPI/WinRT on
// Windows). Making the engine takes seconds (Qt's speech-dispatcher engine asks
// every output module for every voice), so on Linux it is made and driven on a
// thread of its own and the windows never wait for it; elsewhere, where COM
// wants the engine on the thread that made the windows, it lives there. The
// engine is made on first use; one that fails to start is dropped and tried
// again on the next request.
class QtSpeechSynthesizer final : public QObject, public SpeechSynthesizer {
    Q_OBJECT
public:
    explicit QtSpeechSynthesizer(QtSpeechSynthesizerOptions options = {},
                                 QObject* parent = nullptr);
    ~QtSpeechSynthesizer() override;

    void setAwaitSpeakCompletion(bool on) override { awaitCompletion_ = on; }
    // How long after the request the engine is made: after the first frames of the windows.
    static constexpr std::chrono::milliseconds kPrepareDelay{400};
    // Has the engine made and its voices read once the windows are on screen; returns at once.
    QCoro::Task<> prepare() override;
    void setVoicesChangedHandler(std::function<void()> handler) override {
        voicesChanged_ = std::move(handler);
    }
    // Every voice of every locale the engine offers; gender only where the engine knows it.
    // Empty while prepare() is still at work; without prepare(), waits for the engine.
    Value voices() override;
    void setVolume(double volume) override;
    void setSpeechRate(double rate) override;
    void setVoice(QMap<QString, QString> voice) override;
    QCoro::Task<> speak(QString text) override;
    void stop() override;

    // The voice the engine has selected; asks the engine's thread.
    QVoice engineVoice();
    // Whether an engine is made (and not let go); asks the engine's thread.
    bool hasEngine();

signals:
    // Every state the engine reports, on this object's thread.
    void engineStateChanged(QTextToSpeech::State state);

private:
    struct Utterance {
        std::function<void(bool)> done;
        bool started = false;
    };
    // What the engine's thread knows: the engine and what it is asked to keep.
    struct EngineSide;

    // Runs `work` on the engine's thread, in the order of the calls.
    void onEngineThread(std::function<void(EngineSide&)> work);
    // Runs `work` on the engine's thread and waits for it.
    void onEngineThreadAndWait(const std::function<void(EngineSide&)>& work);
    // The voices, read from the engine when no reading is at hand yet.
    const QList<QVoice>& knownVoices();
    void stopEngine();
    // Restarts the wait after which an unused engine is let go.
    void touch();
    void onStateChanged(QTextToSpeech::State state);
    // Reports the waiting speak(), if any.
    void finishUtterance(bool completed);

    QtSpeechSynthesizerOptions options_;
    std::unique_ptr<EngineSide> engineSide_;
    // The engine's own thread; null where the engine lives on this one.
    QThread* thread_ = nullptr;
    // A receiver on the engine's thread for the work sent there.
    QObject* home_ = nullptr;
    QList<QVoice> voices_;
    bool voicesRead_ = false;
    bool preparing_ = false;
    // Why the engine prepare() asked for could not start; cleared once reported.
    std::optional<QString> prepareFailure_;
    std::function<void()> voicesChanged_;
    bool awaitCompletion_ = false;
    std::unique_ptr<Utterance> utterance_;
    QTimer watchdog_;
    QTimer idle_;
};

}  // namespace tarvex
