#pragma once

#include "server/documents/fetch_policy.h"
#include "server/documents/html_to_text.h"

#include <QHostAddress>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

class QThreadPool;

namespace tarvex::server {

// A job page's body beyond this is not read; the fetch fails.
inline constexpr qint64 kMaxPageBodyBytes = 2 * 1024 * 1024;

struct FetchResult {
    bool ok = false;
    QString text;             // when ok: the page's text, never empty
    QString error;            // when not ok: a sentence fit to show the user
    int httpStatus = 0;       // the last response's status, 0 when none came
    bool tooComplex = false;  // when not ok: the page came but reading it ran out of time
};

// Fetches a job posting and returns its text, guarding against requests into the server's own
// network (SSRF):
// - only http and https URLs with a host are fetched;
// - the host is resolved first and the fetch is refused if any of its addresses is not allowed
//   by the policy; the connection then goes to a checked address (IPv4 preferred), with the
//   original Host header and, for https, the original name for SNI and certificate checks, so a
//   second DNS answer (rebinding) is never used;
// - redirects are followed by hand, at most kMaxPageRedirects, each target checked the same way;
// - no proxy is used, HTTP/2 is off (its :authority would carry the address) and each hop gets a
//   fresh connection;
// - the whole fetch, lookups included, must end within the timeout;
// - bodies over kMaxPageBodyBytes are aborted; only text/html and application/xhtml+xml (made
//   into text by htmlToText) and text/plain (returned as sent, trimmed) are accepted; the charset
//   from the header or a <meta> tag is honoured (Latin-1 labels read as windows-1252);
// - the HTML is parsed on the parse pool (never the calling thread, which serves the network),
//   within what is left of the timeout and at most kHtmlParseBudget counted from when the page
//   arrived, waiting for a free thread included.
// The fetcher may be destroyed while fetches run; they keep their own state.
class JobPageFetcher : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{15000};

    explicit JobPageFetcher(FetchPolicy policy = FetchPolicy::PublicOnly,
                            std::chrono::milliseconds timeout = kDefaultTimeout,
                            QObject* parent = nullptr);

    QCoro::Task<FetchResult> fetch(QUrl url);

    // Host names to addresses; an empty list means the name does not exist.
    using Resolver = std::function<QList<QHostAddress>(const QString& host)>;
    // Replaces the system's DNS lookup (QHostInfo) for later fetches, e.g. with a fixed table.
    void setResolver(Resolver resolver) { resolver_ = std::move(resolver); }
    // Where HTML is parsed; the global pool when not set. It must outlive the fetches. With
    // `lowerPriority` its threads run niced from then on (for a pool of their own).
    void setParsePool(QThreadPool* pool, bool lowerPriority = false) {
        parsePool_ = pool;
        lowerPriority_ = lowerPriority;
    }

private:
    FetchPolicy policy_;
    std::chrono::milliseconds timeout_;
    Resolver resolver_;
    QThreadPool* parsePool_ = nullptr;
    bool lowerPriority_ = false;
};

// The request the fetcher sends for `url` once its host was resolved to the checked `address`:
// it goes to the address, while the server sees the URL's host in the Host header and, for https,
// in SNI and the certificate check. No redirects are followed for it and HTTP/2 is off.
QNetworkRequest jobPageRequest(const QUrl& url, const QHostAddress& address);

}  // namespace tarvex::server
