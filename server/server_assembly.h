#pragma once

#include "server/auth/login_rate_limiter.h"
#include "server/auth/token_authority.h"
#include "server/documents/document_workers.h"
#include "server/http/assistant_server.h"
#include "server/http/http_api.h"

#include <QThreadPool>

#include <memory>

namespace tarvex::server {

class AccountStore;
class TokenSigner;
struct ServerOptions;

// A server built from the options, not yet listening. Members are destroyed in reverse: the
// server (dropping queued sign-in checks, waiting for running ones) first, the pools its
// sessions use after it.
struct ServerAssembly {
    // Recognition keeps the cores busy; answers get threads of their own, and documents a
    // few worker processes and threads of theirs.
    QThreadPool recognitionPool;
    QThreadPool answerPool;
    LoginRateLimiter limiter;
    std::unique_ptr<TokenAuthority> tokens;
    std::unique_ptr<DocumentWorkers> documents;
    std::unique_ptr<HttpApi> api;
    std::unique_ptr<AssistantServer> server;
};

// Chooses the answer backend and the recogniser (saying on standard error which remote services
// are used, or that recognition is unavailable) and builds the pools, the API and the server.
// `accounts` and `signer` must outlive the result.
std::unique_ptr<ServerAssembly> assembleServer(const ServerOptions& options, AccountStore& accounts,
                                               const TokenSigner& signer);

// Builds the server, listens, prints "listening on HOST:PORT" on standard output and serves until
// the application quits or a termination signal arrives. Returns the exit code.
int runServer(const ServerOptions& options, AccountStore& accounts, const TokenSigner& signer);

}  // namespace tarvex::server
