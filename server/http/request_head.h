#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace tarvex::server {

// The start of an HTTP/1.x request, read before the HTTP layer has the whole request, so that a
// request can be judged (and refused) by its headers alone.
struct RequestHead {
    QByteArray method;
    QString path;                                            // decoded, without the query
    std::vector<std::pair<QByteArray, QByteArray>> headers;  // names lower case, values trimmed
    std::optional<qint64> contentLength;
    bool chunked = false;

    // The first value of a header (name in lower case).
    std::optional<QByteArray> header(QByteArrayView name) const;
};

// Parses a request line and header lines, each ending in CRLF, without the empty line that ends
// them. Nothing for anything an HTTP/1.1 server should refuse: a malformed request line or
// header, folded lines, a Content-Length that is not a number or given twice with different
// values, or both Content-Length and Transfer-Encoding, which proxies may read differently.
std::optional<RequestHead> parseRequestHead(QByteArrayView head);

}  // namespace tarvex::server
