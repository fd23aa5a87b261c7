#pragma once

#include "app/platform/channels/value.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace tarvex {

class ConversationHistory;
class MultiWindowService;
class SubwindowPlacementFollower;
class TtsService;
class TtsSettingsSnapshot;
class TtsSettingsStore;

// What the main window does for the calls its subwindows send that the main window's call
// handler leaves to the subwindow manager: selections and settings for the model, opening
// windows, the speech output, résumé and job, and the subwindows' moves and hides. Owned by the
// subwindow manager it reports to; UI thread only.
class SubwindowCallRouter {
public:
    struct Services {
        MultiWindowService* windows = nullptr;
        SubwindowPlacementFollower* placement = nullptr;
        TtsSettingsStore* ttsSettings = nullptr;
        TtsService* tts = nullptr;
        ConversationHistory* conversations = nullptr;
    };

    explicit SubwindowCallRouter(Services services);

    // The call's result; nothing for a method it does not know or without a model.
    QCoro::Task<Value> handle(QString method, Value argument);

private:
    QCoro::Task<Value> handleTtsCall(QString method, Value argument);
    QCoro::Task<Value> handlePromptSourcesCall(QString method, Value argument);
    QCoro::Task<Value> handleConversationsCall(QString method, Value argument);
    Value onSubwindowMoved(const Value& argument);
    Value onSubwindowHidden(const Value& argument);
    QString currentAnswer() const;
    // Starts reading the text aloud and returns at once.
    void readAloud(QString text, TtsSettingsSnapshot settings);

    Services services_;
};

}  // namespace tarvex
