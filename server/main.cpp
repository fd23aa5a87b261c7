// tarvex-server: the self-hostable assistant server.

#include "common/unix_signal_quit.h"
#include "server/answers/answer_backend.h"
#include "server/auth/account_store.h"
#include "server/auth/login_rate_limiter.h"
#include "server/auth/signing_key.h"
#include "server/auth/token_signer.h"
#include "server/backends/openai_chat_answer_backend.h"
#include "server/backends/openai_transcription_recognizer.h"
#include "server/core/assistant_server.h"
#include "server/core/http_api.h"
#include "server/core/pocketsphinx_recognizer.h"
#include "server/core/server_options.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>
#include <QThread>
#include <QThreadPool>

#include <cstdio>
#include <iostream>
#include <string>

using namespace tarvex::server;

namespace {

int fail(const QString& message) {
    QTextStream(stderr) << "tarvex-server: " << message << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarvex-server"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.3"));

    const ParsedOptions parsed = parseServerOptions(QCoreApplication::arguments());
    if (!parsed.options) {
        QTextStream(parsed.exitCode == 0 ? stdout : stderr) << parsed.output;
        return parsed.exitCode;
    }
    const ServerOptions& options = *parsed.options;

    try {
        if (!QDir().mkpath(options.dataDir)) return fail("cannot create " + options.dataDir);
        QFile::setPermissions(options.dataDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner);
        const QByteArray key = loadOrCreateSigningKey(options.dataDir);
        const TokenSigner signer(key);
        AccountStore accounts(QDir(options.dataDir).filePath(QStringLiteral("accounts.sqlite")));

        if (options.createUser) {
            std::string password;
            std::getline(std::cin, password);
            if (!password.empty() && password.back() == '\r') password.pop_back();
            if (!accounts.createAccount(*options.createUser, QString::fromStdString(password)))
                return fail(
                    "could not create the account (name taken, name not allowed, or a "
                    "password shorter than 8 characters)");
            QTextStream(stdout) << "created account " << options.createUser->trimmed() << "\n";
            return 0;
        }
        if (options.issueToken) {
            if (!accounts.exists(*options.issueToken)) return fail("no such account");
            QTextStream(stdout) << signer.issue(options.issueToken->trimmed()) << "\n";
            return 0;
        }

        SessionServices services;
        int recognitionThreads = std::max(1, QThread::idealThreadCount());
        if (options.chat) {
            services.answers = std::make_shared<OpenAiChatAnswerBackend>(*options.chat);
            QTextStream(stderr) << "tarvex-server: answers from "
                                << options.chat->baseUrl.toDisplayString(QUrl::RemoveUserInfo)
                                << " (model " << options.chat->model << ")\n";
        } else {
            services.answers = std::make_shared<HintAnswerBackend>();
        }
        if (options.transcription) {
            services.recognizer =
                std::make_shared<OpenAiTranscriptionRecognizer>(*options.transcription);
            // Remote recognition waits on the network, not the CPU: one thread per connection's
            // segment keeps many connections moving.
            recognitionThreads = 16;
            QTextStream(stderr) << "tarvex-server: speech recognition by "
                                << options.transcription->baseUrl.toDisplayString(
                                       QUrl::RemoveUserInfo)
                                << " (model " << options.transcription->model << ")\n";
        } else {
            try {
                services.recognizer = std::make_shared<PocketsphinxRecognizer>(
                    PocketsphinxRecognizer::defaultModel(),
                    std::max(1, QThread::idealThreadCount()));
            } catch (const std::exception& e) {
                // The server still answers and signs in; it just cannot transcribe.
                QTextStream(stderr)
                    << "tarvex-server: speech recognition unavailable: " << e.what() << "\n";
            }
        }
        // Recognition keeps the cores busy; answers get threads of their own.
        QThreadPool recognitionPool;
        recognitionPool.setMaxThreadCount(recognitionThreads);
        QThreadPool answerPool;
        answerPool.setMaxThreadCount(options.chat ? 16 : 4);
        services.workers = &recognitionPool;
        services.answerWorkers = &answerPool;
        LoginRateLimiter limiter;
        SignInServices signIn{&accounts, &signer, &limiter, options.allowSignup};
        HttpApi api(options.allowPrivateFetch ? FetchPolicy::AllowPrivate : FetchPolicy::PublicOnly,
                    &answerPool);
        AssistantServer server([&signer](const QString& token) { return signer.verify(token); },
                               services, signIn, &api);
        const quint16 port = server.listen(options.host, options.port);
        if (port == 0)
            return fail(QStringLiteral("cannot listen on %1:%2")
                            .arg(options.host.toString())
                            .arg(options.port));
        const QString host = options.host.protocol() == QAbstractSocket::IPv6Protocol
                                 ? QLatin1Char('[') + options.host.toString() + QLatin1Char(']')
                                 : options.host.toString();
        std::printf("listening on %s:%u\n", qPrintable(host), unsigned(port));
        std::fflush(stdout);
        tarvex::quitOnTerminationSignals();
        const int code = app.exec();
        // Sign-in checks still running use the account store, which ends with this scope.
        QThreadPool::globalInstance()->waitForDone();
        QTextStream(stderr) << "tarvex-server: stopped\n";
        return code;
    } catch (const std::exception& e) {
        return fail(QString::fromUtf8(e.what()));
    }
}
