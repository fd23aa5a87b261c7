#include "transcript_entry.h"

namespace tarvex::ui {

QString scrollToken(const std::vector<TranscriptEntry>& entries) {
    if (entries.empty()) return {};
    const TranscriptEntry& last = entries.back();
    return QString::number(entries.size()) + QLatin1Char('|') + last.formattedTime +
           QLatin1Char('|') + last.text;
}

}  // namespace tarvex::ui
