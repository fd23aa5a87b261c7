#pragma once

#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tarvex {

class AuthTokenStore;

// A sign-in token handed over on the command line as
// tarvex[-moxel]://auth/callback...?token=...
class DeepLinkToken {
public:
    // The first non-empty token among the arguments, or nothing.
    static std::optional<QString> extractTokenFromArgs(const QStringList& arguments);
};

// Stores a token found among the arguments; returns once it is written.
QCoro::Task<> maybeImportTokenFromArgs(QStringList arguments, AuthTokenStore& store);

}  // namespace tarvex
