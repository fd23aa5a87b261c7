#include "shown_text.h"

#include <QStringList>

namespace tarvex::ui {

namespace {

const QString kEllipsis = QStringLiteral("…");

}  // namespace

QString shownExcerpt(const QString& text, qsizetype maxChars) {
    if (text.size() <= maxChars) return text;
    qsizetype cut = std::max<qsizetype>(0, maxChars);
    if (cut > 0 && text.at(cut - 1).isHighSurrogate()) --cut;
    return text.left(cut) + kEllipsis;
}

QString shownLines(const QString& text, qsizetype maxLineChars, qsizetype maxChars) {
    if (text.size() <= maxLineChars && text.size() <= maxChars) return text;
    QString out;
    out.reserve(std::min(text.size(), maxChars) + 2);
    qsizetype from = 0;
    while (true) {
        const qsizetype end = text.indexOf(QLatin1Char('\n'), from);
        const qsizetype length = (end < 0 ? text.size() : end) - from;
        if (from > 0) out += QLatin1Char('\n');
        if (length <= maxLineChars)
            out += QStringView(text).mid(from, length);
        else
            out += shownExcerpt(text.mid(from, maxLineChars + 1), maxLineChars);
        if (end < 0) break;
        from = end + 1;
    }
    if (out.size() <= maxChars) return out;
    // The newest lines are at the end; that is where the window scrolls to.
    qsizetype start = out.size() - maxChars;
    if (out.at(start).isLowSurrogate()) ++start;
    return kEllipsis + QLatin1Char('\n') + out.mid(start);
}

}  // namespace tarvex::ui
