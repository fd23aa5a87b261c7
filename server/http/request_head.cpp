#include "server/http/request_head.h"

#include <QUrl>

#include <algorithm>

namespace tarvex::server {

namespace {

bool isTokenChar(char c) {
    static constexpr QByteArrayView kExtra = "!#$%&'*+-.^_`|~";
    const auto u = static_cast<unsigned char>(c);
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
           kExtra.contains(c);
}

}  // namespace

std::optional<QByteArray> RequestHead::header(QByteArrayView name) const {
    for (const auto& [key, value] : headers)
        if (key == name) return value;
    return std::nullopt;
}

std::optional<RequestHead> parseRequestHead(QByteArrayView head) {
    RequestHead result;
    qsizetype at = 0;
    auto nextLine = [&]() -> std::optional<QByteArrayView> {
        if (at >= head.size()) return std::nullopt;
        qsizetype end = head.indexOf("\r\n", at);
        if (end < 0) end = head.size();
        const QByteArrayView line = head.sliced(at, end - at);
        at = end + 2;
        return line;
    };

    const std::optional<QByteArrayView> requestLine = nextLine();
    if (!requestLine) return std::nullopt;
    const qsizetype firstSpace = requestLine->indexOf(' ');
    const qsizetype lastSpace = requestLine->lastIndexOf(' ');
    if (firstSpace <= 0 || lastSpace <= firstSpace + 1) return std::nullopt;
    result.method = requestLine->first(firstSpace).toByteArray();
    if (!std::all_of(result.method.begin(), result.method.end(), isTokenChar)) return std::nullopt;
    const QByteArrayView target = requestLine->sliced(firstSpace + 1, lastSpace - firstSpace - 1);
    if (!requestLine->sliced(lastSpace + 1).startsWith("HTTP/1.")) return std::nullopt;
    if (target.contains(' ') || target.contains('\r') || target.contains('\n')) return std::nullopt;
    result.path = QUrl::fromEncoded(target.toByteArray()).path();

    std::optional<qint64> length;
    bool sawTransferEncoding = false;
    while (const std::optional<QByteArrayView> line = nextLine()) {
        if (line->isEmpty() || line->front() == ' ' || line->front() == '\t' ||
            line->contains('\r') || line->contains('\n'))
            return std::nullopt;
        const qsizetype colon = line->indexOf(':');
        if (colon <= 0) return std::nullopt;
        const QByteArrayView name = line->first(colon);
        if (!std::all_of(name.begin(), name.end(), isTokenChar)) return std::nullopt;
        QByteArray key = name.toByteArray().toLower();
        QByteArray value = line->sliced(colon + 1).toByteArray().trimmed();
        if (key == "content-length") {
            bool ok = false;
            const qint64 n = value.toLongLong(&ok);
            if (!ok || n < 0 || !std::all_of(value.begin(), value.end(), [](char c) {
                    return c >= '0' && c <= '9';
                }))
                return std::nullopt;
            if (length && *length != n) return std::nullopt;
            length = n;
        } else if (key == "transfer-encoding") {
            sawTransferEncoding = true;
            if (value.toLower().contains("chunked")) result.chunked = true;
        }
        result.headers.emplace_back(std::move(key), std::move(value));
    }
    // Only chunked bodies can be delimited without a length.
    if (sawTransferEncoding && (length || !result.chunked)) return std::nullopt;
    result.contentLength = length;
    return result;
}

}  // namespace tarvex::server
