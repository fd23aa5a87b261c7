#include "server_options.h"

#include "common/version.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace tarvex::server {

std::optional<std::pair<QHostAddress, quint16>> parseListenAddress(const QString& text) {
    const QString t = text.trimmed();
    const int colon = t.lastIndexOf(QLatin1Char(':'));
    if (colon < 0) return std::nullopt;
    QString host = t.left(colon);
    bool ok = false;
    const uint port = t.mid(colon + 1).toUInt(&ok);
    if (!ok || port > 65535) return std::nullopt;
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    if (host.isEmpty()) host = QStringLiteral("127.0.0.1");
    if (host == QLatin1String("localhost")) host = QStringLiteral("127.0.0.1");
    QHostAddress address;
    if (!address.setAddress(host)) return std::nullopt;
    return std::pair{address, quint16(port)};
}

namespace {

QString fromEnv(const char* name) {
    return qEnvironmentVariable(name).trimmed();
}

bool truthy(const QString& s) {
    return s == QLatin1String("1") || s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
           s.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0;
}

struct EndpointOptions {
    QCommandLineOption url;
    QCommandLineOption model;
    QCommandLineOption keyFile;
};

EndpointOptions endpointOptions(const QString& prefix, const QString& what, const QString& path,
                                const QString& defaultModel) {
    const QString env = QStringLiteral("TARVEX_SERVER_") + prefix.toUpper();
    return {
        QCommandLineOption(
            prefix + QStringLiteral("-url"),
            QStringLiteral("Use an OpenAI-compatible %1 endpoint (%2) at this base URL, e.g. "
                           "https://api.openai.com (env %3_URL). Without it the offline default "
                           "is used.")
                .arg(what, path, env),
            QStringLiteral("URL")),
        QCommandLineOption(prefix + QStringLiteral("-model"),
                           QStringLiteral("Model for %1 when the client names none (env %2_MODEL; "
                                          "default %3).")
                               .arg(what, env, defaultModel),
                           QStringLiteral("MODEL")),
        QCommandLineOption(
            prefix + QStringLiteral("-key-file"),
            QStringLiteral("File holding the API key for %1 (env %2_KEY_FILE, or the key itself in "
                           "%2_KEY). Keys are not taken on the command line, where every local "
                           "user could read them.")
                .arg(what, env),
            QStringLiteral("FILE")),
    };
}

// Nothing when the endpoint is not configured; `error` set when it is configured wrongly.
std::optional<OpenAiEndpointConfig> endpointConfig(const QCommandLineParser& parser,
                                                   const EndpointOptions& o, const QString& prefix,
                                                   const QString& defaultModel,
                                                   std::chrono::milliseconds timeout,
                                                   QString& error) {
    const QString env = QStringLiteral("TARVEX_SERVER_") + prefix.toUpper();
    const QString urlText = parser.isSet(o.url) ? parser.value(o.url).trimmed()
                                                : fromEnv(qPrintable(env + QStringLiteral("_URL")));
    if (urlText.isEmpty()) return std::nullopt;
    const QUrl url(urlText, QUrl::StrictMode);
    if (!url.isValid() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) ||
        url.host().isEmpty()) {
        error = QStringLiteral("--%1-url: expected an http or https URL, got '%2'\n")
                    .arg(prefix, urlText);
        return std::nullopt;
    }
    OpenAiEndpointConfig config;
    config.baseUrl = url;
    config.timeout = timeout;
    config.model = parser.isSet(o.model) ? parser.value(o.model).trimmed()
                                         : fromEnv(qPrintable(env + QStringLiteral("_MODEL")));
    if (config.model.isEmpty()) config.model = defaultModel;
    const QString keyFile = parser.isSet(o.keyFile)
                                ? parser.value(o.keyFile)
                                : fromEnv(qPrintable(env + QStringLiteral("_KEY_FILE")));
    if (!keyFile.isEmpty()) {
        QFile file(keyFile);
        if (!file.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("--%1-key-file: cannot read %2\n").arg(prefix, keyFile);
            return std::nullopt;
        }
        config.apiKey = QString::fromUtf8(file.readAll()).trimmed();
    } else {
        config.apiKey = fromEnv(qPrintable(env + QStringLiteral("_KEY")));
    }
    return config;
}

}  // namespace

ParsedOptions parseServerOptions(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "tarvex-server: the Tarvex assistant server (realtime speech recognition, answers, "
        "sign-in page) on one port for HTTP and WebSocket."));
    const QCommandLineOption help({"h", "help"}, "Show this help.");
    const QCommandLineOption version("version", "Show the version.");
    const QCommandLineOption listen(
        "listen",
        "Address to listen on, HOST:PORT (env TARVEX_SERVER_LISTEN; default 127.0.0.1:8787). Port "
        "0 picks a free port; the first line of output is then 'listening on HOST:PORT'.",
        "HOST:PORT");
    const QCommandLineOption dataDir(
        "data-dir",
        "Folder for accounts and the token signing key (env TARVEX_SERVER_DATA_DIR; default: the "
        "user's data folder/tarvex-server). Created owner-only (0700) when missing; an existing "
        "folder keeps its mode, but one that others may write to is refused.",
        "DIR");
    const QCommandLineOption createUser(
        "create-user", "Create an account; the password is read from standard input. Then exit.",
        "NAME");
    const QCommandLineOption issueToken(
        "issue-token", "Print a bearer token for an existing account, then exit.", "NAME");
    const QCommandLineOption deleteUser(
        "delete-user",
        "Delete an account, then exit. Its tokens stop working at once, in a running server too.",
        "NAME");
    const QCommandLineOption revokeTokens(
        "revoke-tokens",
        "Revoke every token issued for an account, then exit. They stop working at once, in a "
        "running server too (open realtime sessions end at their next message); the account "
        "signs in again for a new one.",
        "NAME");
    const QCommandLineOption allowSignup(
        "allow-signup",
        "Offer a sign-up form on the sign-in page (env TARVEX_SERVER_ALLOW_SIGNUP=1). Off by "
        "default: a server holding paid backend keys must not be open to strangers.");
    const QCommandLineOption allowPrivateFetch(
        "allow-private-fetch",
        "Tests only: let the job fetcher reach loopback and private addresses (env "
        "TARVEX_SERVER_ALLOW_PRIVATE_FETCH=1).");
    const QString sttDefaultModel = QStringLiteral("whisper-1");
    const QString answerDefaultModel = QStringLiteral("gpt-4o-mini");
    const EndpointOptions stt =
        endpointOptions(QStringLiteral("stt"), QStringLiteral("speech recognition"),
                        QStringLiteral("/v1/audio/transcriptions"), sttDefaultModel);
    const EndpointOptions answer =
        endpointOptions(QStringLiteral("answer"), QStringLiteral("answers"),
                        QStringLiteral("/v1/chat/completions"), answerDefaultModel);
    const QCommandLineOption backendTimeout(
        "backend-timeout",
        "Seconds to wait for an OpenAI-compatible service before giving up (env "
        "TARVEX_SERVER_BACKEND_TIMEOUT; default 60).",
        "SECONDS");
    const QCommandLineOption pingInterval(
        "ws-ping-interval",
        "Seconds between the pings sent on each realtime connection (env "
        "TARVEX_SERVER_WS_PING_INTERVAL; default 20).",
        "SECONDS");
    const QCommandLineOption missedPings(
        "ws-missed-pings",
        "Pings in a row a realtime connection may leave unanswered (sending nothing at all) "
        "before it is closed and no longer counts against its account (env "
        "TARVEX_SERVER_WS_MISSED_PINGS; default 2).",
        "N");
    const QCommandLineOption scriptedBackends(
        "scripted-backends",
        "Benchmarks and tests only: hear every speech segment as the text 'scripted transcript' "
        "and answer every question with 'scripted answer', at once, instead of recognising and "
        "answering. No environment variable sets this, so a deployment cannot get it by "
        "accident.");
    const QCommandLineOption scriptedAnswerStream(
        "scripted-answer-stream",
        "Benchmarks and tests only, with --scripted-backends: the fixed answer streams a word at "
        "a time, the first after FIRST_MS milliseconds, then one every EVERY_MS. No environment "
        "variable sets this.",
        "FIRST_MS,EVERY_MS");
    parser.addOptions({help,
                       version,
                       listen,
                       dataDir,
                       createUser,
                       issueToken,
                       deleteUser,
                       revokeTokens,
                       allowSignup,
                       allowPrivateFetch,
                       stt.url,
                       stt.model,
                       stt.keyFile,
                       answer.url,
                       answer.model,
                       answer.keyFile,
                       backendTimeout,
                       pingInterval,
                       missedPings,
                       scriptedBackends,
                       scriptedAnswerStream});

    ParsedOptions result;
    if (!parser.parse(arguments)) {
        result.output = parser.errorText() + QStringLiteral("\n\n") + parser.helpText();
        result.exitCode = 2;
        return result;
    }
    if (!parser.positionalArguments().isEmpty()) {
        result.output =
            QStringLiteral("unexpected argument: %1\n").arg(parser.positionalArguments().first());
        result.exitCode = 2;
        return result;
    }
    if (parser.isSet(help)) {
        result.output = parser.helpText();
        return result;
    }
    if (parser.isSet(version)) {
        result.output = QStringLiteral("tarvex-server %1\n").arg(QLatin1String(kVersion));
        return result;
    }

    ServerOptions o;
    const QString listenText =
        parser.isSet(listen) ? parser.value(listen) : fromEnv("TARVEX_SERVER_LISTEN");
    if (!listenText.isEmpty()) {
        const auto address = parseListenAddress(listenText);
        if (!address) {
            result.output =
                QStringLiteral("--listen: expected HOST:PORT, got '%1'\n").arg(listenText);
            result.exitCode = 2;
            return result;
        }
        o.host = address->first;
        o.port = address->second;
    }
    o.dataDir = parser.isSet(dataDir) ? parser.value(dataDir) : fromEnv("TARVEX_SERVER_DATA_DIR");
    if (o.dataDir.isEmpty())
        o.dataDir = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                        .filePath(QStringLiteral("tarvex-server"));
    if (parser.isSet(createUser)) o.createUser = parser.value(createUser);
    if (parser.isSet(issueToken)) o.issueToken = parser.value(issueToken);
    if (parser.isSet(deleteUser)) o.deleteUser = parser.value(deleteUser);
    if (parser.isSet(revokeTokens)) o.revokeTokens = parser.value(revokeTokens);
    o.allowSignup = parser.isSet(allowSignup) || truthy(fromEnv("TARVEX_SERVER_ALLOW_SIGNUP"));
    o.allowPrivateFetch =
        parser.isSet(allowPrivateFetch) || truthy(fromEnv("TARVEX_SERVER_ALLOW_PRIVATE_FETCH"));

    const QString timeoutText = parser.isSet(backendTimeout)
                                    ? parser.value(backendTimeout)
                                    : fromEnv("TARVEX_SERVER_BACKEND_TIMEOUT");
    std::chrono::milliseconds timeout{60000};
    if (!timeoutText.isEmpty()) {
        bool ok = false;
        const double seconds = timeoutText.toDouble(&ok);
        if (!ok || seconds <= 0 || seconds > 3600) {
            result.output =
                QStringLiteral("--backend-timeout: expected seconds between 0 and 3600, got '%1'\n")
                    .arg(timeoutText);
            result.exitCode = 2;
            return result;
        }
        timeout = std::chrono::milliseconds(qint64(seconds * 1000));
    }
    const QString pingText = parser.isSet(pingInterval) ? parser.value(pingInterval)
                                                        : fromEnv("TARVEX_SERVER_WS_PING_INTERVAL");
    if (!pingText.isEmpty()) {
        bool ok = false;
        const double seconds = pingText.toDouble(&ok);
        if (!ok || seconds < 0.01 || seconds > 3600) {
            result.output = QStringLiteral(
                                "--ws-ping-interval: expected seconds between 0.01 and 3600, got "
                                "'%1'\n")
                                .arg(pingText);
            result.exitCode = 2;
            return result;
        }
        o.keepAlive.pingInterval = std::chrono::milliseconds(qint64(seconds * 1000));
    }
    const QString missedText = parser.isSet(missedPings) ? parser.value(missedPings)
                                                         : fromEnv("TARVEX_SERVER_WS_MISSED_PINGS");
    if (!missedText.isEmpty()) {
        bool ok = false;
        const int missed = missedText.toInt(&ok);
        if (!ok || missed < 1 || missed > 100) {
            result.output =
                QStringLiteral(
                    "--ws-missed-pings: expected a whole number from 1 to 100, got '%1'\n")
                    .arg(missedText);
            result.exitCode = 2;
            return result;
        }
        o.keepAlive.missedPings = missed;
    }
    QString error;
    o.transcription =
        endpointConfig(parser, stt, QStringLiteral("stt"), sttDefaultModel, timeout, error);
    if (error.isEmpty())
        o.chat = endpointConfig(parser, answer, QStringLiteral("answer"), answerDefaultModel,
                                timeout, error);
    o.scriptedBackends = parser.isSet(scriptedBackends);
    if (error.isEmpty() && o.scriptedBackends && (o.transcription || o.chat))
        error = QStringLiteral(
            "--scripted-backends: cannot be combined with a recognition or answer service "
            "(--stt-url, --answer-url or their environment variables)\n");
    if (error.isEmpty() && parser.isSet(scriptedAnswerStream)) {
        const QStringList pace = parser.value(scriptedAnswerStream).split(u',');
        bool firstOk = false;
        bool everyOk = false;
        const int first = pace.value(0).trimmed().toInt(&firstOk);
        const int every = pace.value(1).trimmed().toInt(&everyOk);
        if (!o.scriptedBackends)
            error = QStringLiteral("--scripted-answer-stream: only with --scripted-backends\n");
        else if (pace.size() != 2 || !firstOk || !everyOk || first < 0 || every < 0 ||
                 first > 60000 || every > 60000)
            error = QStringLiteral(
                        "--scripted-answer-stream: expected FIRST_MS,EVERY_MS (0 to 60000 each), "
                        "got '%1'\n")
                        .arg(parser.value(scriptedAnswerStream));
        else
            o.scriptedAnswerStream = ScriptedStreamPace{std::chrono::milliseconds(first),
                                                        std::chrono::milliseconds(every)};
    }
    if (!error.isEmpty()) {
        result.output = error;
        result.exitCode = 2;
        return result;
    }
    result.options = o;
    return result;
}

}  // namespace tarvex::server
