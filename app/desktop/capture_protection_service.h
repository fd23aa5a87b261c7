#pragma once

#include "app/platform/channels/method_channel.h"

#include <optional>

namespace tarvex {

// Asks the host to leave this window out of screenshots and screen sharing.
class CaptureProtectionService {
public:
    static inline const QString kChannel = QStringLiteral("tarvex/capture_protection");

    explicit CaptureProtectionService(Messenger* messenger) : channel_(messenger, kChannel) {}

    // Whether the exclusion is in force; never throws.
    QCoro::Task<bool> enableExcludeFromCapture() const;
    // Nothing when the host could not be asked.
    QCoro::Task<std::optional<bool>> isExcludedFromCapture() const;

private:
    MethodChannel channel_;
};

}  // namespace tarvex
