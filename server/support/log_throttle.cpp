#include "server/support/log_throttle.h"

namespace tarvex::server {

LogThrottle::LogThrottle(std::chrono::milliseconds interval, std::function<qint64()> nowMs)
    : interval_(interval), now_(std::move(nowMs)) {
    if (!now_) {
        now_ = [] {
            using namespace std::chrono;
            return qint64(
                duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
        };
    }
}

std::optional<int> LogThrottle::admit() {
    const qint64 now = now_();
    if (last_ && now - *last_ < interval_.count()) {
        ++suppressed_;
        return std::nullopt;
    }
    last_ = now;
    const int dropped = suppressed_;
    suppressed_ = 0;
    return dropped;
}

QString LogThrottle::suppressedNote(int suppressed) {
    if (suppressed <= 0) return {};
    return QStringLiteral(" (%1 similar line%2 suppressed)")
        .arg(suppressed)
        .arg(suppressed == 1 ? "" : "s");
}

}  // namespace tarvex::server
