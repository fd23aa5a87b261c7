#pragma once

#include "server/answers/scripted_streaming_answer_backend.h"
#include "server/openai/openai_config.h"
#include "server/realtime/session_keep_alive.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarvex::server {

// The command line of tarvex-server; each option can also come from the
// environment (the flag wins).
struct ServerOptions {
    QHostAddress host = QHostAddress::LocalHost;
    quint16 port = 8787;
    QString dataDir;
    std::optional<QString> createUser;
    std::optional<QString> issueToken;
    std::optional<QString> deleteUser;
    std::optional<QString> revokeTokens;
    bool allowSignup = false;
    bool allowPrivateFetch = false;
    // Set: recognition or answers go to that OpenAI-compatible service instead of the offline
    // defaults.
    std::optional<OpenAiEndpointConfig> transcription;
    std::optional<OpenAiEndpointConfig> chat;
    // Pings on realtime connections, and how many may go unanswered before one is closed.
    SessionKeepAlive keepAlive;
    // Benchmarks and tests only: a fixed transcript and a fixed answer, at once, instead of any
    // recogniser or answer service. Only ever from the command line.
    bool scriptedBackends = false;
    // With scriptedBackends only: the fixed answer streams word by word at this pace.
    std::optional<ScriptedStreamPace> scriptedAnswerStream;
};

struct ParsedOptions {
    std::optional<ServerOptions> options;  // nothing: exit with `exitCode` after printing `output`
    QString output;
    int exitCode = 0;
};

// `arguments` includes the program name first, as QCoreApplication gives it.
ParsedOptions parseServerOptions(const QStringList& arguments);

// "HOST:PORT", "[v6]:PORT" or ":PORT"; nothing when malformed.
std::optional<std::pair<QHostAddress, quint16>> parseListenAddress(const QString& text);

}  // namespace tarvex::server
