#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

namespace tarvex::server {

// Text taken from one page is cut here (UTF-16 code units).
inline constexpr qsizetype kMaxPageTextChars = 200'000;

// Parsing hostile HTML can take time quadratic in its nesting depth; no page is worth more.
inline constexpr std::chrono::milliseconds kHtmlParseBudget{3000};

// The readable text of an HTML document (UTF-8, as sent or transcoded). Scripts, styles,
// templates, embedded SVG/MathML, the head and hidden elements are dropped; block elements start
// new lines (paragraph-like ones leave a blank line), list items start with "- " (indented two
// spaces per nesting level), table cells are joined with " | ". Entities are decoded, whitespace
// runs become one space, at most one blank line appears in a row, and the result is trimmed and
// cut at kMaxPageTextChars. Any nesting depth is handled without recursion. Gives an empty string
// when parsing takes longer than kHtmlParseBudget (see htmlToTextWithin).
QString htmlToText(const QByteArray& html);

// htmlToText, or nothing when parsing did not finish within parseBudget.
std::optional<QString> htmlToTextWithin(const QByteArray& html,
                                        std::chrono::milliseconds parseBudget);

}  // namespace tarvex::server
