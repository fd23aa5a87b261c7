#pragma once

#include <QString>

#include <vector>

namespace tarvex::ui {

// One transcript line as the screens show it.
struct TranscriptEntry {
    QString speaker;
    QString formattedTime;
    QString text;

    friend bool operator==(const TranscriptEntry&, const TranscriptEntry&) = default;
};

// What tells one transcript from the next for scrolling: "" when empty, else the count, the last
// item's time and its text, so a fragment that only grows the last line still counts as new.
QString scrollToken(const std::vector<TranscriptEntry>& entries);

}  // namespace tarvex::ui
