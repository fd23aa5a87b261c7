#pragma once

#include "app/platform/tts/speech_synthesizer.h"
#include "app/support/callback_awaiter.h"

#include <QSet>
#include <QStringList>

#include <functional>
#include <stdexcept>

namespace tarvex::test {

// A synthesiser that records every request as one line of a journal and speaks
// only in the test's time: with completion awaited, a speak() stays pending
// until finishSpeaking() or stop(). Requests named in `failing` throw.
class FakeSpeechSynthesizer final : public SpeechSynthesizer {
public:
    void setAwaitSpeakCompletion(bool on) override {
        record(QStringLiteral("awaitCompletion"),
               on ? QStringLiteral("true") : QStringLiteral("false"));
        awaitCompletion = on;
    }
    void setVoicesChangedHandler(std::function<void()> handler) override {
        voicesChanged = std::move(handler);
    }
    Value voices() override {
        record(QStringLiteral("voices"));
        return voiceAnswer;
    }
    void setVolume(double value) override {
        record(QStringLiteral("volume"), QString::number(value));
        volume = value;
    }
    void setSpeechRate(double value) override {
        record(QStringLiteral("rate"), QString::number(value));
        rate = value;
    }
    void setVoice(QMap<QString, QString> voice) override {
        QStringList parts;
        for (auto it = voice.cbegin(); it != voice.cend(); ++it)
            parts << it.key() + "=" + it.value();
        record(QStringLiteral("voice"), parts.join(QLatin1Char(',')));
        selectedVoice = voice;
    }
    QCoro::Task<> speak(QString text) override {
        record(QStringLiteral("speak"), text);
        if (!awaitCompletion) co_return;
        std::function<void(std::function<void(bool)>)> start =
            [this](std::function<void(bool)> done) { pending_ = std::move(done); };
        const bool completed = co_await awaitCallback<bool>(std::move(start));
        if (!completed) throw std::runtime_error("speech failed");
    }
    void stop() override {
        record(QStringLiteral("stop"));
        // Like a real engine, stopping ends the reading in progress.
        report(true);
    }

    bool isSpeaking() const { return bool(pending_); }
    // Ends the reading in progress as the engine would: completed or failed.
    void finishSpeaking(bool completed = true) { report(completed); }

    QStringList journal;
    QSet<QString> failing;
    Value voiceAnswer = ValueList{};
    // What the service gave to hear of voices learnt later; the test calls it as an engine would.
    std::function<void()> voicesChanged;
    bool awaitCompletion = false;
    double volume = -1;
    double rate = -1;
    QMap<QString, QString> selectedVoice;

private:
    void record(const QString& request, const QString& argument = {}) {
        journal << (argument.isNull() ? request : request + " " + argument);
        if (failing.contains(request)) throw std::runtime_error(request.toStdString() + " refused");
    }
    void report(bool completed) {
        if (!pending_) return;
        auto done = std::move(pending_);
        pending_ = {};
        done(completed);
    }

    std::function<void(bool)> pending_;
};

}  // namespace tarvex::test
