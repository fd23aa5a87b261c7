#include "server/realtime/relay_bounds.h"

#include <algorithm>

namespace tarvex::server {

QString cutForRelay(const QString& text, qsizetype max) {
    if (text.size() <= max) return text;
    if (max < 1) return {};
    // Room for the ellipsis; text[cut] is the first character left out.
    qsizetype cut = max - 1;
    if (cut > 0 && text[cut].isLowSurrogate()) --cut;
    const qsizetype nearest = cut - std::max<qsizetype>(1, max / 10);
    for (qsizetype i = cut; i > 0 && i > nearest; --i) {
        if (text[i].isSpace()) {
            cut = i;
            break;
        }
    }
    while (cut > 0 && text[cut - 1].isSpace()) --cut;
    return text.left(cut) + u'\u2026';
}

}  // namespace tarvex::server
