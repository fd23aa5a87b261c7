#include "server/auth/token_signer.h"

#include "common/json_limits.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

#include <jwt.h>
#include <sodium.h>

namespace tarvex::server {
namespace {

struct JwtDeleter {
    void operator()(jwt_t* jwt) const { jwt_free(jwt); }
};
using JwtPtr = std::unique_ptr<jwt_t, JwtDeleter>;

struct MallocDeleter {
    void operator()(char* p) const { std::free(p); }
};

bool isBase64UrlChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
}

std::optional<QByteArray> decodeBase64Url(const QByteArray& part) {
    // sodium's decoder is strict: no padding, no stray characters, no trailing bits.
    QByteArray out(part.size(), '\0');
    size_t len = 0;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(),
                          part.constData(), part.size(), nullptr, &len, nullptr,
                          sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0)
        return std::nullopt;
    out.truncate(static_cast<qsizetype>(len));
    return out;
}

bool signatureMatches(const QByteArray& key, const QByteArray& signingInput,
                      const QByteArray& signature) {
    if (signature.size() != crypto_auth_hmacsha256_BYTES) return false;
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.constData()),
                                static_cast<size_t>(key.size()));
    crypto_auth_hmacsha256_update(&state,
                                  reinterpret_cast<const unsigned char*>(signingInput.constData()),
                                  static_cast<unsigned long long>(signingInput.size()));
    crypto_auth_hmacsha256_final(&state, mac);
    sodium_memzero(&state, sizeof state);
    return sodium_memcmp(mac, signature.constData(), sizeof mac) == 0;
}

qint64 systemNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

TokenSigner::TokenSigner(QByteArray key, std::chrono::seconds lifetime,
                         std::function<qint64()> nowSeconds)
    : key_(std::move(key)), lifetime_(lifetime), now_(std::move(nowSeconds)) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
    // libjwt treats a missing key as "decode without verifying" and would accept
    // any token, so an empty or short key must never get this far.
    if (key_.size() < 32)
        throw std::invalid_argument("token signing key must be at least 32 bytes");
    if (lifetime_.count() <= 0) throw std::invalid_argument("token lifetime must be positive");
    if (!now_) now_ = systemNow;
}

QByteArray TokenSigner::derivedKey(const QByteArray& purpose) const {
    QByteArray key(crypto_auth_hmacsha256_BYTES, '\0');
    const QByteArray input = QByteArrayLiteral("tarvex-server derived key|") + purpose;
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key_.constData()),
                                static_cast<size_t>(key_.size()));
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(input.constData()),
                                  static_cast<unsigned long long>(input.size()));
    crypto_auth_hmacsha256_final(&state, reinterpret_cast<unsigned char*>(key.data()));
    sodium_memzero(&state, sizeof state);
    return key;
}

QString TokenSigner::issue(const QString& account, qint64 generation) const {
    if (account.isEmpty()) throw std::invalid_argument("cannot issue a token without an account");
    const qint64 now = now_();
    const QByteArray sub = account.toUtf8();

    jwt_t* raw = nullptr;
    if (jwt_new(&raw) != 0) throw std::runtime_error("cannot allocate token");
    JwtPtr jwt(raw);
    if (jwt_set_alg(jwt.get(), JWT_ALG_HS256,
                    reinterpret_cast<const unsigned char*>(key_.constData()),
                    static_cast<int>(key_.size())) != 0 ||
        jwt_add_grant(jwt.get(), "sub", sub.constData()) != 0 ||
        jwt_add_grant(jwt.get(), "iss", kIssuer) != 0 ||
        jwt_add_grant_int(jwt.get(), "gen", static_cast<long>(generation)) != 0 ||
        jwt_add_grant_int(jwt.get(), "iat", static_cast<long>(now)) != 0 ||
        jwt_add_grant_int(jwt.get(), "exp", static_cast<long>(now + lifetime_.count())) != 0)
        throw std::runtime_error("cannot build token");

    std::unique_ptr<char, MallocDeleter> encoded(jwt_encode_str(jwt.get()));
    if (!encoded) throw std::runtime_error("cannot sign token");
    return QString::fromLatin1(encoded.get());
}

std::optional<QString> TokenSigner::verify(const QString& token) const {
    const std::optional<TokenClaims> claims = verifyClaims(token);
    if (!claims) return std::nullopt;
    return claims->account;
}

std::optional<TokenClaims> TokenSigner::verifyClaims(const QString& token) const {
    if (token.isEmpty() || token.size() > kMaxTokenSize) return std::nullopt;
    for (const QChar c : token) {
        if (c != u'.' && (c.unicode() > 0x7f || !isBase64UrlChar(static_cast<char>(c.unicode()))))
            return std::nullopt;
    }
    const QByteArray bytes = token.toLatin1();
    const QList<QByteArray> parts = bytes.split('.');
    if (parts.size() != 3) return std::nullopt;
    for (const QByteArray& part : parts) {
        if (part.isEmpty()) return std::nullopt;
    }

    // Check the signature ourselves before libjwt sees the token: its verdict
    // depends on the alg the token names (HS512, "none", ...), and we only ever
    // accept HMAC-SHA256 under our key, compared in constant time.
    const std::optional<QByteArray> signature = decodeBase64Url(parts[2]);
    if (!signature || !signatureMatches(key_, parts[0] + '.' + parts[1], *signature))
        return std::nullopt;

    // The header must name HS256 exactly, independent of how libjwt maps names.
    const std::optional<QByteArray> header = decodeBase64Url(parts[0]);
    if (!header) return std::nullopt;
    // Signed by us, so never deep; checked anyway before any parser sees it.
    const std::optional<QByteArray> payload = decodeBase64Url(parts[1]);
    if (!payload || !jsonNestingWithin(std::string_view(header->constData(), header->size())) ||
        !jsonNestingWithin(std::string_view(payload->constData(), payload->size())))
        return std::nullopt;
    const QJsonDocument headerJson = QJsonDocument::fromJson(*header);
    if (!headerJson.isObject() || headerJson.object().value(u"alg").toString() != u"HS256")
        return std::nullopt;

    jwt_t* raw = nullptr;
    const int rc = jwt_decode(&raw, bytes.constData(),
                              reinterpret_cast<const unsigned char*>(key_.constData()),
                              static_cast<int>(key_.size()));
    JwtPtr jwt(raw);
    if (rc != 0 || !jwt || jwt_get_alg(jwt.get()) != JWT_ALG_HS256) return std::nullopt;

    const char* iss = jwt_get_grant(jwt.get(), "iss");
    if (!iss || std::strcmp(iss, kIssuer) != 0) return std::nullopt;

    // jwt_get_grant_int reports a missing claim only through errno, and yields 0
    // for a claim that is not an integer; 0 is never in the future.
    errno = 0;
    const long exp = jwt_get_grant_int(jwt.get(), "exp");
    if (errno != 0 || exp <= now_()) return std::nullopt;

    const char* sub = jwt_get_grant(jwt.get(), "sub");
    if (!sub || *sub == '\0') return std::nullopt;
    // Tokens issued before generations existed carry none: generation 0.
    errno = 0;
    const long generation = jwt_get_grant_int(jwt.get(), "gen");
    return TokenClaims{QString::fromUtf8(sub), errno == 0 ? qint64(generation) : 0};
}

}  // namespace tarvex::server
