// The résumé upload's multipart/form-data body. The input's first line is the Content-Type
// header value, the rest the body.
#include "server/documents/pdf_text.h"
#include "tests/fuzz/fuzz_support.h"

using namespace tarvex;
using namespace tarvex::server;

namespace {

// The boundary parameter, when the header names one plainly and only once.
QByteArray boundaryOf(const QByteArray& contentType) {
    const QByteArray lower = contentType.toLower();
    const qsizetype at = lower.indexOf("boundary=");
    if (at < 0 || lower.indexOf("boundary=", at + 1) >= 0) return {};
    QByteArray value = contentType.mid(at + 9);
    const qsizetype end = value.indexOf(';');
    if (end >= 0) value.truncate(end);
    value = value.trimmed();
    if (value.startsWith('"') && value.endsWith('"') && value.size() >= 2)
        value = value.mid(1, value.size() - 2);
    return value;
}

// A boundary that does not occur in `content`.
QByteArray freshBoundary(const QByteArray& content) {
    for (int n = 0;; ++n) {
        const QByteArray candidate = "fuzz-boundary-" + QByteArray::number(n);
        if (!content.contains(candidate)) return candidate;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::application();
    const QByteArray input = fuzz::bytes(data, size);
    const qsizetype newline = input.indexOf('\n');
    const QByteArray contentType = newline < 0 ? input : input.left(newline);
    const QByteArray body = newline < 0 ? QByteArray() : input.mid(newline + 1);

    const std::optional<QByteArray> file = multipartFilePart(body, contentType);
    if (!file) return 0;
    TARVEX_FUZZ_CHECK(file->size() <= body.size());
    TARVEX_FUZZ_CHECK(body.contains(*file));

    // The part ends at the first delimiter, so it never holds one.
    const QByteArray boundary = boundaryOf(contentType);
    if (!boundary.isEmpty() && !boundary.contains('\\'))
        TARVEX_FUZZ_CHECK(!file->contains("\r\n--" + boundary), QString::fromLatin1(boundary));

    // The same content in a plain, well-formed body comes back unchanged.
    const QByteArray fresh = freshBoundary(*file);
    const QByteArray rebuilt = "--" + fresh +
                               "\r\nContent-Disposition: form-data; name=\"file\"; "
                               "filename=\"cv.pdf\"\r\nContent-Type: application/pdf\r\n\r\n" +
                               *file + "\r\n--" + fresh + "--\r\n";
    const std::optional<QByteArray> again =
        multipartFilePart(rebuilt, "multipart/form-data; boundary=\"" + fresh + "\"");
    TARVEX_FUZZ_CHECK(again && *again == *file, QString::fromLatin1(rebuilt.left(300)));
    return 0;
}
