#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace tarvex::server {

// What a job-page fetch may reach, so that it cannot be turned against the server's own network
// (SSRF).

// Redirects followed per fetch; one more fails it.
inline constexpr int kMaxPageRedirects = 5;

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

// Whether every address a host name resolved to is allowed. One refused address refuses the name:
// the connection must never depend on which answer a lookup gives.
bool allAllowedTargets(const QList<QHostAddress>& addresses, FetchPolicy policy);

// Why `url` is never fetched (invalid, not http or https, no host), as a sentence fit to show the
// user; empty when it may be.
QString urlRefusal(const QUrl& url);

// The address to connect to among a host's checked addresses (not empty): IPv4 first, as a server
// without IPv6 routes is more common than one without IPv4.
QHostAddress preferredAddress(const QList<QHostAddress>& addresses);

// Whether an HTTP status is a redirect the fetcher follows (301, 302, 303, 307, 308).
bool isRedirectStatus(int status);

// Where a redirect from `from` with this Location header leads, read as tolerantly as browsers do
// and relative to the URL's name, not its address; nothing when the header is empty or invalid.
std::optional<QUrl> redirectTarget(const QUrl& from, const QByteArray& location);

}  // namespace tarvex::server
