#pragma once

#include <QByteArray>
#include <QString>

namespace tarvex::server {

// Size of the HS256 token signing key, in bytes.
inline constexpr int kSigningKeySize = 32;

// Returns the server's token signing key from <dataDir>/signing.key, creating
// the directory (0700) and a fresh random key (0600) on first use. Throws
// std::runtime_error when the key file is not owner-only, has the wrong size,
// is not a regular file, or cannot be read or written. Error messages never
// contain key material.
QByteArray loadOrCreateSigningKey(const QString& dataDir);

}  // namespace tarvex::server
