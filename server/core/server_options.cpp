#include "server_options.h"

#include <QCommandLineParser>
#include <QDir>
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
        "user's data folder/tarvex-server).",
        "DIR");
    const QCommandLineOption createUser(
        "create-user", "Create an account; the password is read from standard input. Then exit.",
        "NAME");
    const QCommandLineOption issueToken(
        "issue-token", "Print a bearer token for an existing account, then exit.", "NAME");
    const QCommandLineOption allowSignup(
        "allow-signup",
        "Offer a sign-up form on the sign-in page (env TARVEX_SERVER_ALLOW_SIGNUP=1). Off by "
        "default: a server holding paid backend keys must not be open to strangers.");
    const QCommandLineOption allowPrivateFetch(
        "allow-private-fetch",
        "Tests only: let the job fetcher reach loopback and private addresses (env "
        "TARVEX_SERVER_ALLOW_PRIVATE_FETCH=1).");
    parser.addOptions(
        {help, version, listen, dataDir, createUser, issueToken, allowSignup, allowPrivateFetch});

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
        result.output = QStringLiteral("tarvex-server 1.0.3\n");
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
    o.allowSignup = parser.isSet(allowSignup) || truthy(fromEnv("TARVEX_SERVER_ALLOW_SIGNUP"));
    o.allowPrivateFetch =
        parser.isSet(allowPrivateFetch) || truthy(fromEnv("TARVEX_SERVER_ALLOW_PRIVATE_FETCH"));
    result.options = o;
    return result;
}

}  // namespace tarvex::server
