#include "server/documents/fetch_policy.h"

#include <QtEndian>

#include <algorithm>

namespace tarvex::server {

namespace {

bool inV4(quint32 address, quint32 network, int prefix) {
    const quint32 mask = prefix == 0 ? 0 : ~quint32(0) << (32 - prefix);
    return (address & mask) == network;
}

constexpr quint32 v4(quint32 a, quint32 b, quint32 c, quint32 d) {
    return (a << 24) | (b << 16) | (c << 8) | d;
}

bool isAllowedV4(quint32 a, FetchPolicy policy) {
    // Never a sensible destination: "this network" (0.0.0.0 reaches the local host on Linux),
    // multicast, and the reserved block that holds the broadcast address.
    if (inV4(a, v4(0, 0, 0, 0), 8) || inV4(a, v4(224, 0, 0, 0), 4) || inV4(a, v4(240, 0, 0, 0), 4))
        return false;
    if (policy == FetchPolicy::AllowPrivate) return true;
    struct Range {
        quint32 network;
        int prefix;
    };
    static constexpr Range kNonPublic[] = {
        {v4(10, 0, 0, 0), 8},     {v4(100, 64, 0, 0), 10},   {v4(127, 0, 0, 0), 8},
        {v4(169, 254, 0, 0), 16}, {v4(172, 16, 0, 0), 12},   {v4(192, 0, 0, 0), 24},
        {v4(192, 0, 2, 0), 24},   {v4(192, 88, 99, 0), 24},  {v4(192, 168, 0, 0), 16},
        {v4(198, 18, 0, 0), 15},  {v4(198, 51, 100, 0), 24}, {v4(203, 0, 113, 0), 24},
    };
    return std::none_of(std::begin(kNonPublic), std::end(kNonPublic),
                        [a](const Range& r) { return inV4(a, r.network, r.prefix); });
}

quint32 v4At(const Q_IPV6ADDR& a, int offset) {
    return qFromBigEndian<quint32>(&a.c[offset]);
}

bool startsWith(const Q_IPV6ADDR& a, std::initializer_list<quint8> prefix) {
    return std::equal(prefix.begin(), prefix.end(), a.c);
}

}  // namespace

bool isAllowedTarget(const QHostAddress& address, FetchPolicy policy) {
    if (address.protocol() == QAbstractSocket::IPv4Protocol)
        return isAllowedV4(address.toIPv4Address(), policy);
    if (address.protocol() != QAbstractSocket::IPv6Protocol) return false;

    const Q_IPV6ADDR a = address.toIPv6Address();
    // ::ffff:a.b.c.d and 64:ff9b::a.b.c.d reach the IPv4 address inside them.
    if (startsWith(a, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff}) ||
        startsWith(a, {0, 0x64, 0xff, 0x9b, 0, 0, 0, 0, 0, 0, 0, 0}))
        return isAllowedV4(v4At(a, 12), policy);
    if (std::all_of(std::begin(a.c), std::end(a.c), [](quint8 b) { return b == 0; }))
        return false;                  // ::
    if (a.c[0] == 0xff) return false;  // multicast
    if (policy == FetchPolicy::AllowPrivate) return true;

    if ((a.c[0] & 0xe0) != 0x20) return false;                  // outside global unicast 2000::/3
    if (startsWith(a, {0x20, 0x01, 0x0d, 0xb8})) return false;  // documentation
    if (startsWith(a, {0x20, 0x02})) return isAllowedV4(v4At(a, 2), policy);  // 6to4
    return true;
}

bool allAllowedTargets(const QList<QHostAddress>& addresses, FetchPolicy policy) {
    return std::all_of(addresses.begin(), addresses.end(),
                       [policy](const QHostAddress& a) { return isAllowedTarget(a, policy); });
}

QString urlRefusal(const QUrl& url) {
    if (!url.isValid()) return QStringLiteral("The job page address is not a valid URL.");
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return QStringLiteral("Only http and https job page addresses can be fetched.");
    if (url.host().isEmpty()) return QStringLiteral("The job page address has no host.");
    return {};
}

QHostAddress preferredAddress(const QList<QHostAddress>& addresses) {
    const auto firstV4 = std::find_if(
        addresses.begin(), addresses.end(),
        [](const QHostAddress& a) { return a.protocol() == QAbstractSocket::IPv4Protocol; });
    return firstV4 != addresses.end() ? *firstV4 : addresses.front();
}

bool isRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::optional<QUrl> redirectTarget(const QUrl& from, const QByteArray& location) {
    const QUrl next = QUrl(QString::fromUtf8(location));
    if (location.isEmpty() || !next.isValid()) return std::nullopt;
    return from.resolved(next);
}

}  // namespace tarvex::server
