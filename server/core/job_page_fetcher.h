#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

namespace tarvex::server {

// Text taken from one page is cut here (UTF-16 code units).
inline constexpr qsizetype kMaxPageTextChars = 200'000;
// A job page's body beyond this is not read; the fetch fails.
inline constexpr qint64 kMaxPageBodyBytes = 2 * 1024 * 1024;
// Redirects followed per fetch; one more fails it.
inline constexpr int kMaxPageRedirects = 5;

// The readable text of an HTML document (UTF-8, as sent or transcoded). Scripts, styles,
// templates, embedded SVG/MathML, the head and hidden elements are dropped; block elements start
// new lines (paragraph-like ones leave a blank line), list items start with "- " (indented two
// spaces per nesting level), table cells are joined with " | ". Entities are decoded, whitespace
// runs become one space, at most one blank line appears in a row, and the result is trimmed and
// cut at kMaxPageTextChars. Any nesting depth is handled without recursion. Gives an empty string
// when parsing takes longer than kHtmlParseBudget (see htmlToTextWithin).
QString htmlToText(const QByteArray& html);

// Parsing hostile HTML can take time quadratic in its nesting depth; no page is worth more.
inline constexpr std::chrono::milliseconds kHtmlParseBudget{3000};

// htmlToText, or nothing when parsing did not finish within parseBudget.
std::optional<QString> htmlToTextWithin(const QByteArray& html,
                                        std::chrono::milliseconds parseBudget);

enum class FetchPolicy {
    PublicOnly,    // only globally routable unicast addresses
    AllowPrivate,  // also loopback, private, link-local and shared (CGNAT) ranges
};

// Whether the server may connect to this address. Under either policy the unspecified address
// (0.0.0.0/8, ::), multicast, broadcast and the other reserved IPv4 ranges (240/4) are refused.
// PublicOnly also refuses loopback, RFC 1918, link-local, CGNAT (100.64/10), documentation and
// benchmark ranges, unique-local (fc00::/7), site-local and every IPv6 address outside 2000::/3.
// IPv4-mapped (::ffff:a.b.c.d), NAT64 (64:ff9b::/96) and 6to4 (2002::/16) addresses are judged by
// the IPv4 address inside them.
bool isAllowedTarget(const QHostAddress& address, FetchPolicy policy);

struct FetchResult {
    bool ok = false;
    QString text;        // when ok: the page's text, never empty
    QString error;       // when not ok: a sentence fit to show the user
    int httpStatus = 0;  // the last response's status, 0 when none came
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
// - the HTML is parsed on the calling thread, within what is left of the timeout and at most
//   kHtmlParseBudget.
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

private:
    FetchPolicy policy_;
    std::chrono::milliseconds timeout_;
    Resolver resolver_;
};

// The request the fetcher sends for `url` once its host was resolved to the checked `address`:
// it goes to the address, while the server sees the URL's host in the Host header and, for https,
// in SNI and the certificate check. No redirects are followed for it and HTTP/2 is off.
QNetworkRequest jobPageRequest(const QUrl& url, const QHostAddress& address);

}  // namespace tarvex::server
