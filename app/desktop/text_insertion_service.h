#pragma once

#include "app/platform/channels/method_channel.h"

namespace tarvex {

// Pastes text into the application the user was working in, through the host.
class TextInsertionService {
public:
    static inline const QString kChannel = QStringLiteral("tarvex/text_insertion");

    explicit TextInsertionService(Messenger* messenger) : channel_(messenger, kChannel) {}

    // Whether the paste keystroke was sent; blank text is not sent. Never throws.
    QCoro::Task<bool> pasteTextAtCursor(QString text) const;

private:
    MethodChannel channel_;
};

}  // namespace tarvex
