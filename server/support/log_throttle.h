#pragma once

#include <QString>
#include <QtGlobal>

#include <chrono>
#include <functional>
#include <optional>

namespace tarvex::server {

// Lets through one log line per interval and counts the ones it holds back, so that a client
// causing the same failure in a tight loop cannot flood the log (one per connection, or one per
// kind of event). Not thread-safe: use it on one thread.
class LogThrottle {
public:
    explicit LogThrottle(std::chrono::milliseconds interval = std::chrono::seconds(1),
                         std::function<qint64()> nowMs = {});

    // Nothing when this line is to be dropped; otherwise how many were dropped since the last
    // line let through.
    std::optional<int> admit();

    // " (N similar lines suppressed)" for N > 0, else empty: for the end of an admitted line.
    static QString suppressedNote(int suppressed);

private:
    std::chrono::milliseconds interval_;
    std::function<qint64()> now_;
    std::optional<qint64> last_;
    int suppressed_ = 0;
};

}  // namespace tarvex::server
