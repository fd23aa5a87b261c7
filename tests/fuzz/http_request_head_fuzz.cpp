// The server's reading of a request head, as the connection guard hands it over: the request
// line and header lines, without the empty line that ends them.
#include "server/http/request_head.h"
#include "tests/fuzz/fuzz_support.h"

#include <algorithm>

using namespace tarvex;
using namespace tarvex::server;

namespace {

// The head again in canonical form: its headers under a plain request line.
QByteArray rewritten(const RequestHead& head) {
    QByteArray text = head.method + " / HTTP/1.1";
    for (const auto& [name, value] : head.headers) text += "\r\n" + name + ": " + value;
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::application();
    const QByteArray input = fuzz::bytes(data, size);
    const std::optional<RequestHead> head = parseRequestHead(input);
    if (!head) return 0;

    TARVEX_FUZZ_CHECK(!head->method.isEmpty());
    TARVEX_FUZZ_CHECK(!head->contentLength || *head->contentLength >= 0);
    // A body is delimited one way only: never both a length and chunked coding.
    TARVEX_FUZZ_CHECK(!(head->contentLength && head->chunked));
    for (const auto& [name, value] : head->headers) {
        TARVEX_FUZZ_CHECK(!name.isEmpty() && name == name.toLower(), QString::fromLatin1(name));
        TARVEX_FUZZ_CHECK(value == value.trimmed(), QString::fromLatin1(value));
        TARVEX_FUZZ_CHECK(!value.contains('\r') && !value.contains('\n'));
    }
    if (head->contentLength) {
        const std::optional<QByteArray> announced = head->header("content-length");
        TARVEX_FUZZ_CHECK(announced && announced->toLongLong() == *head->contentLength);
    }

    // What was accepted reads the same when written out again.
    const std::optional<RequestHead> again = parseRequestHead(rewritten(*head));
    TARVEX_FUZZ_CHECK(again.has_value(), QString::fromLatin1(rewritten(*head)));
    TARVEX_FUZZ_CHECK(again->method == head->method);
    TARVEX_FUZZ_CHECK(again->headers == head->headers);
    TARVEX_FUZZ_CHECK(again->contentLength == head->contentLength);
    TARVEX_FUZZ_CHECK(again->chunked == head->chunked);
    return 0;
}
