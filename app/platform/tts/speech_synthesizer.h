#pragma once

#include "app/platform/channels/value.h"

#include <QMap>
#include <QString>

#include <functional>

#include <qcoro/qcorotask.h>

namespace tarvex {

// The operating system's speech synthesiser. Every request may fail by throwing
// a std::exception; callers decide whether that matters. Used on the UI thread.
class SpeechSynthesizer {
public:
    virtual ~SpeechSynthesizer() = default;
    // Starts getting the engine ready and returns without waiting for it: starting one can take
    // seconds. The other requests work meanwhile, only later; the voices are known once it is
    // ready, which the handler below reports.
    virtual QCoro::Task<> prepare() { co_return; }
    // Called on the caller's thread whenever voices() would answer differently than before.
    virtual void setVoicesChangedHandler(std::function<void()> handler) { (void)handler; }

    // When on, speak() completes only once the utterance has ended, been
    // stopped or failed; when off (the start), as soon as it was handed over.
    virtual void setAwaitSpeakCompletion(bool on) = 0;

    // The voices known so far, normally a list of maps with text under "name" and "locale"
    // and, where the platform knows it, "gender" ("male" or "female"); empty while a prepared
    // engine is still being made.
    virtual Value voices() = 0;

    // 0.0 (silent) to 1.0.
    virtual void setVolume(double volume) = 0;
    // 0.2 (slowest) to 1.2 (fastest), 0.5 being the platform's normal pace; the
    // implementation maps this onto its own scale.
    virtual void setSpeechRate(double rate) = 0;
    // Selects the voice with this "name" and, when given, "locale".
    virtual void setVoice(QMap<QString, QString> voice) = 0;

    virtual QCoro::Task<> speak(QString text) = 0;
    // Ends the current utterance, if any; a speak() waiting for it completes.
    virtual void stop() = 0;
};

}  // namespace tarvex
