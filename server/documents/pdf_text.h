#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tarvex::server {

// Uploads larger than this are refused before anything parses them.
inline constexpr qsizetype kMaxPdfBytes = 12 * 1024 * 1024;
// A résumé has a few pages; later pages are left out.
inline constexpr int kMaxPdfPages = 100;
// Extracted text is cut here (UTF-16 code units, about a megabyte of Latin text).
inline constexpr qsizetype kMaxPdfTextChars = 1'000'000;

struct PdfTextResult {
    bool ok = false;
    QString text;            // when ok: never empty
    QString error;           // when not ok: a sentence fit to show the user
    bool truncated = false;  // when ok: the page or text cap cut the document short
};

// The text of a PDF, page by page in reading order. Pages are separated by one blank line;
// within a page runs of whitespace become one space, line breaks stay, at most one blank line in
// a row, and every line is trimmed. Refuses empty, oversized, non-PDF, unreadable and
// password-protected input, and documents without any text (scans). Synchronous and CPU-bound:
// call it off the event-loop thread.
PdfTextResult extractPdfText(const QByteArray& pdf);

// The content of the part named partName in a multipart/form-data body, or nothing when the
// content type is not multipart/form-data with a valid boundary, the body does not follow the
// format (CRLF line ends, closing delimiter), or there is no such part or more than one. An empty
// part gives an empty array. A part's disposition is read up to its "filename" parameter only:
// clients write file names unescaped, and one holding a double quote or ending in a backslash
// must not cost the upload. Runs in time linear in the body size.
std::optional<QByteArray> multipartFilePart(const QByteArray& body,
                                            const QByteArray& contentTypeHeader,
                                            const QByteArray& partName = "file");

}  // namespace tarvex::server
