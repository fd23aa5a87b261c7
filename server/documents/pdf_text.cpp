#include "server/documents/pdf_text.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <QByteArrayView>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace tarvex::server {

namespace {

// Acrobat accepts the header anywhere in the first kilobyte, and so do the tools that make
// résumés; further in, it is not a PDF we want to feed to the parser.
constexpr qsizetype kHeaderWindow = 1024;

PdfTextResult failure(const QString& error) {
    PdfTextResult result;
    result.error = error;
    return result;
}

// Poppler reports every oddity of a damaged file on stderr; the caller gets our own message.
void silencePoppler() {
    static std::once_flag once;
    std::call_once(
        once, [] { poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr); });
}

bool isHorizontalSpace(QChar c) {
    return c != u'\n' && (c.isSpace() || c == u'\t');
}

// One page's text: CR and form feed become line ends, other control characters go, whitespace
// runs become one space, lines are trimmed and blank runs shrink to one blank line.
QString normalisePage(const QString& raw) {
    QString out;
    out.reserve(raw.size());
    QString line;
    int blankLines = 0;
    const auto endLine = [&] {
        const QString trimmed = line.trimmed();
        line.clear();
        if (trimmed.isEmpty()) {
            ++blankLines;
            return;
        }
        if (!out.isEmpty()) out += blankLines > 0 ? QStringLiteral("\n\n") : QStringLiteral("\n");
        out += trimmed;
        blankLines = 0;
    };
    bool pendingSpace = false;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        if (c == u'\r') {
            if (i + 1 < raw.size() && raw.at(i + 1) == u'\n') continue;
            endLine();
            pendingSpace = false;
        } else if (c == u'\n' || c == u'\f') {
            endLine();
            pendingSpace = false;
        } else if (isHorizontalSpace(c)) {
            pendingSpace = true;
        } else if (c.category() == QChar::Other_Control) {
            continue;
        } else {
            if (pendingSpace && !line.isEmpty()) line += u' ';
            pendingSpace = false;
            line += c;
        }
    }
    endLine();
    return out;
}

}  // namespace

PdfTextResult extractPdfText(const QByteArray& pdf) {
    if (pdf.isEmpty()) return failure(QStringLiteral("The uploaded file is empty."));
    if (pdf.size() > kMaxPdfBytes)
        return failure(QStringLiteral("The PDF is larger than %1 MiB.").arg(kMaxPdfBytes >> 20));
    const qsizetype header =
        QByteArrayView(pdf).first(std::min(pdf.size(), kHeaderWindow)).indexOf("%PDF-");
    if (header < 0) return failure(QStringLiteral("The uploaded file is not a PDF."));

    silencePoppler();
    // load_from_raw_data does not copy: pdf outlives the document.
    std::unique_ptr<poppler::document> doc(
        poppler::document::load_from_raw_data(pdf.constData(), static_cast<int>(pdf.size())));
    if (!doc) return failure(QStringLiteral("The PDF is damaged or could not be read."));
    if (doc->is_locked())
        return failure(
            QStringLiteral("The PDF is password-protected; upload an unprotected copy."));

    PdfTextResult result;
    const int pages = doc->pages();
    if (pages > kMaxPdfPages) result.truncated = true;
    for (int index = 0; index < std::min(pages, kMaxPdfPages); ++index) {
        std::unique_ptr<poppler::page> page(doc->create_page(index));
        if (!page) continue;
        const poppler::byte_array utf8 =
            page->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout).to_utf8();
        const QString text =
            normalisePage(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
        if (text.isEmpty()) continue;
        if (!result.text.isEmpty()) result.text += QStringLiteral("\n\n");
        result.text += text;
        if (result.text.size() >= kMaxPdfTextChars) {
            result.truncated =
                result.truncated || result.text.size() > kMaxPdfTextChars || index + 1 < pages;
            result.text.truncate(kMaxPdfTextChars);
            // Never leave half of a surrogate pair at the cut.
            if (!result.text.isEmpty() && result.text.back().isHighSurrogate()) result.text.chop(1);
            break;
        }
    }
    if (result.text.isEmpty())
        return failure(
            QStringLiteral("The PDF has no text to read; it may be a scan. Upload a PDF with text "
                           "in it."));
    result.ok = true;
    return result;
}

namespace {

// The boundary searches use Boyer-Moore, so scanning a huge body for a delimiter stays linear
// even when it is full of near-matches.
class Finder {
public:
    explicit Finder(QByteArray needle)
        : needle_(std::move(needle)), searcher_(needle_.cbegin(), needle_.cend()) {}
    Finder(const Finder&) = delete;  // the searcher points into needle_
    Finder& operator=(const Finder&) = delete;
    qsizetype in(QByteArrayView hay, qsizetype from) const {
        if (from > hay.size()) return -1;
        const auto hit = std::search(hay.begin() + from, hay.end(), searcher_);
        return hit == hay.end() ? -1 : hit - hay.begin();
    }
    qsizetype size() const { return needle_.size(); }

private:
    QByteArray needle_;
    std::boyer_moore_searcher<QByteArray::const_iterator> searcher_;
};

// A header value "type; name=value; name="quoted value"" as RFC 7231/7578 write it.
struct HeaderValue {
    QByteArray type;                                        // lower case
    std::vector<std::pair<QByteArray, QByteArray>> params;  // names lower case, unique

    std::optional<QByteArray> param(QByteArrayView name) const {
        for (const auto& [key, value] : params)
            if (key == name) return value;
        return std::nullopt;
    }
};

bool isTokenChar(char c) {
    static constexpr QByteArrayView kExtra = "!#$%&'*+-.^_`|~";
    const auto u = static_cast<unsigned char>(c);
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
           kExtra.contains(c);
}

bool isOws(char c) {
    return c == ' ' || c == '\t';
}

// With `stopAtFileName`, parsing ends at a "filename" or "filename*" parameter: the server does
// not need the file name, and clients write it unescaped, so a name holding a double quote or
// ending in a backslash would otherwise make the whole header malformed.
std::optional<HeaderValue> parseHeaderValue(QByteArrayView text, bool stopAtFileName = false) {
    HeaderValue value;
    qsizetype at = 0;
    const auto skipOws = [&] {
        while (at < text.size() && isOws(text[at])) ++at;
    };
    skipOws();
    const qsizetype typeStart = at;
    while (at < text.size() && (isTokenChar(text[at]) || text[at] == '/')) ++at;
    value.type = text.sliced(typeStart, at - typeStart).toByteArray().toLower();
    if (value.type.isEmpty()) return std::nullopt;
    skipOws();
    while (at < text.size()) {
        if (text[at] != ';') return std::nullopt;
        ++at;
        skipOws();
        if (at == text.size()) break;  // a trailing ';' is harmless
        const qsizetype nameStart = at;
        while (at < text.size() && isTokenChar(text[at])) ++at;
        QByteArray name = text.sliced(nameStart, at - nameStart).toByteArray().toLower();
        if (name.isEmpty() || at == text.size() || text[at] != '=') return std::nullopt;
        if (stopAtFileName && (name == "filename" || name == "filename*")) break;
        ++at;
        QByteArray content;
        if (at < text.size() && text[at] == '"') {
            ++at;
            bool closed = false;
            while (at < text.size()) {
                const char c = text[at++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\') {
                    if (at == text.size()) return std::nullopt;
                    content += text[at++];
                } else if (c == '\r' || c == '\n') {
                    return std::nullopt;
                } else {
                    content += c;
                }
            }
            if (!closed) return std::nullopt;
        } else {
            const qsizetype valueStart = at;
            while (at < text.size() && text[at] != ';' && !isOws(text[at])) {
                const auto u = static_cast<unsigned char>(text[at]);
                if (u <= 0x20 || u == 0x7f || u == '"') return std::nullopt;
                ++at;
            }
            content = text.sliced(valueStart, at - valueStart).toByteArray();
            if (content.isEmpty()) return std::nullopt;
        }
        if (value.param(name)) return std::nullopt;
        value.params.emplace_back(std::move(name), std::move(content));
        skipOws();
    }
    return value;
}

// RFC 2046: 1 to 70 characters from a fixed set, not ending in a space.
bool isValidBoundary(QByteArrayView boundary) {
    static constexpr QByteArrayView kExtra = "'()+_,-./:=? ";
    if (boundary.isEmpty() || boundary.size() > 70 || boundary.back() == ' ') return false;
    return std::all_of(boundary.begin(), boundary.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
               kExtra.contains(c);
    });
}

// The part's form-field name from its header block, or nothing when the headers are malformed.
// A part without a form-data disposition has no name and is skipped.
std::optional<QByteArray> formFieldName(QByteArrayView headers) {
    QByteArray name;
    bool seenDisposition = false;
    qsizetype at = 0;
    while (at < headers.size()) {
        qsizetype end = headers.indexOf("\r\n", at);
        if (end < 0) end = headers.size();
        const QByteArrayView line = headers.sliced(at, end - at);
        at = end + 2;
        // Folded lines are obsolete and a bare CR or LF means the sender is confused.
        if (line.isEmpty() || isOws(line.front()) || line.contains('\r') || line.contains('\n'))
            return std::nullopt;
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) return std::nullopt;
        const QByteArrayView field = line.first(colon);
        if (!std::all_of(field.begin(), field.end(), isTokenChar)) return std::nullopt;
        if (field.compare("content-disposition", Qt::CaseInsensitive) != 0) continue;
        if (seenDisposition) return std::nullopt;
        seenDisposition = true;
        const auto value = parseHeaderValue(line.sliced(colon + 1), /*stopAtFileName=*/true);
        if (!value) return std::nullopt;
        if (value->type != "form-data") continue;
        name = value->param("name").value_or(QByteArray());
    }
    return name;
}

}  // namespace

std::optional<QByteArray> multipartFilePart(const QByteArray& body,
                                            const QByteArray& contentTypeHeader,
                                            const QByteArray& partName) {
    // A part's header block larger than this is not from a form.
    constexpr qsizetype kMaxPartHeaderBytes = 16 * 1024;

    const auto contentType = parseHeaderValue(contentTypeHeader);
    if (!contentType || contentType->type != "multipart/form-data") return std::nullopt;
    const auto boundary = contentType->param("boundary");
    if (!boundary || !isValidBoundary(*boundary)) return std::nullopt;

    const QByteArray dashBoundary = "--" + *boundary;
    const Finder delimiter("\r\n" + dashBoundary);
    const QByteArrayView view(body);

    // The preamble, if any, ends at the first delimiter.
    qsizetype at;
    if (view.startsWith(dashBoundary)) {
        at = dashBoundary.size();
    } else {
        const qsizetype first = delimiter.in(view, 0);
        if (first < 0) return std::nullopt;
        at = first + delimiter.size();
    }

    std::optional<QByteArray> found;
    for (;;) {
        // Just past a delimiter: "--" closes the body, otherwise padding and CRLF open a part.
        if (view.sliced(at).startsWith("--")) break;
        while (at < view.size() && isOws(view[at])) ++at;
        if (!view.sliced(at).startsWith("\r\n")) return std::nullopt;
        at += 2;

        qsizetype contentStart;
        std::optional<QByteArray> name;
        if (view.sliced(at).startsWith("\r\n")) {
            contentStart = at + 2;
            name = QByteArray();
        } else {
            const QByteArrayView window =
                view.sliced(at, std::min(view.size() - at, kMaxPartHeaderBytes + 4));
            const qsizetype headersEnd = window.indexOf("\r\n\r\n");
            if (headersEnd < 0) return std::nullopt;
            name = formFieldName(window.first(headersEnd));
            if (!name) return std::nullopt;
            contentStart = at + headersEnd + 4;
        }

        const qsizetype contentEnd = delimiter.in(view, contentStart);
        if (contentEnd < 0) return std::nullopt;
        if (*name == partName) {
            if (found) return std::nullopt;  // two files under one name: which one was meant?
            found = body.sliced(contentStart, contentEnd - contentStart);
        }
        at = contentEnd + delimiter.size();
    }
    return found;
}

}  // namespace tarvex::server
