#include "server/server_assembly.h"

#include "common/unix_signal_quit.h"
#include "server/answers/answer_backend.h"
#include "server/answers/openai_chat_answer_backend.h"
#include "server/answers/scripted_answer_backend.h"
#include "server/answers/scripted_streaming_answer_backend.h"
#include "server/auth/token_signer.h"
#include "server/server_commands.h"
#include "server/server_options.h"
#include "server/speech/openai_transcription_recognizer.h"
#include "server/speech/pocketsphinx_recognizer.h"
#include "server/speech/scripted_recognizer.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace tarvex::server {

namespace {

std::shared_ptr<AnswerBackend> makeAnswerBackend(const ServerOptions& options) {
    if (options.scriptedBackends && options.scriptedAnswerStream)
        return std::make_shared<ScriptedStreamingAnswerBackend>(*options.scriptedAnswerStream);
    if (options.scriptedBackends) return std::make_shared<ScriptedAnswerBackend>();
    if (!options.chat) return std::make_shared<HintAnswerBackend>();
    auto backend = std::make_shared<OpenAiChatAnswerBackend>(*options.chat);
    QTextStream(stderr) << "tarvex-server: answers from "
                        << options.chat->baseUrl.toDisplayString(QUrl::RemoveUserInfo) << " (model "
                        << options.chat->model << ")\n";
    return backend;
}

// Nothing when the offline model cannot be loaded: the server still answers and signs in, it just
// cannot transcribe.
std::shared_ptr<SpeechRecognizer> makeRecognizer(const ServerOptions& options) {
    if (options.scriptedBackends) {
        QTextStream(stderr) << "tarvex-server: SCRIPTED BACKENDS for benchmarks and tests: every "
                               "segment is heard as '"
                            << ScriptedRecognizer::kTranscript
                            << "' and every question gets a fixed answer\n";
        return std::make_shared<ScriptedRecognizer>();
    }
    if (options.transcription) {
        auto recognizer = std::make_shared<OpenAiTranscriptionRecognizer>(*options.transcription);
        QTextStream(stderr) << "tarvex-server: speech recognition by "
                            << options.transcription->baseUrl.toDisplayString(QUrl::RemoveUserInfo)
                            << " (model " << options.transcription->model << ")\n";
        return recognizer;
    }
    try {
        return std::make_shared<PocketsphinxRecognizer>(PocketsphinxRecognizer::defaultModel(),
                                                        std::max(1, QThread::idealThreadCount()));
    } catch (const std::exception& e) {
        QTextStream(stderr) << "tarvex-server: speech recognition unavailable: " << e.what()
                            << "\n";
        return nullptr;
    }
}

}  // namespace

std::unique_ptr<ServerAssembly> assembleServer(const ServerOptions& options, AccountStore& accounts,
                                               const TokenSigner& signer) {
    auto assembly = std::make_unique<ServerAssembly>();
    SessionServices services;
    services.answers = makeAnswerBackend(options);
    services.recognizer = makeRecognizer(options);
    services.keepAlive = options.keepAlive;
    // Remote recognition waits on the network, not the CPU: one thread per connection's segment
    // keeps many connections moving.
    assembly->recognitionPool.setMaxThreadCount(
        options.transcription ? 16 : std::max(1, QThread::idealThreadCount()));
    assembly->answerPool.setMaxThreadCount(options.chat ? 16 : 4);
    services.workers = &assembly->recognitionPool;
    services.answerWorkers = &assembly->answerPool;
    assembly->tokens = std::make_unique<TokenAuthority>(signer, accounts);
    DocumentWorkers::Options documents;
    documents.pdfWorkerProgram = QCoreApplication::applicationFilePath();
    documents.pdfWorkerArguments = {QString::fromLatin1(kPdfWorkerArgument)};
    assembly->documents = std::make_unique<DocumentWorkers>(documents);
    assembly->api = std::make_unique<HttpApi>(
        options.allowPrivateFetch ? FetchPolicy::AllowPrivate : FetchPolicy::PublicOnly,
        assembly->documents.get());
    assembly->server = std::make_unique<AssistantServer>(
        [tokens = assembly->tokens.get()](const QString& token) { return tokens->verify(token); },
        services, SignInServices{&accounts, &signer, &assembly->limiter, options.allowSignup},
        assembly->api.get());
    return assembly;
}

int runServer(const ServerOptions& options, AccountStore& accounts, const TokenSigner& signer) {
    int code = 0;
    {
        const std::unique_ptr<ServerAssembly> assembly = assembleServer(options, accounts, signer);
        const quint16 port = assembly->server->listen(options.host, options.port);
        if (port == 0)
            return reportFailure(QStringLiteral("cannot listen on %1:%2")
                                     .arg(options.host.toString())
                                     .arg(options.port));
        const QString host = options.host.protocol() == QAbstractSocket::IPv6Protocol
                                 ? QLatin1Char('[') + options.host.toString() + QLatin1Char(']')
                                 : options.host.toString();
        QTextStream(stderr) << "tarvex-server: at most "
                            << assembly->server->connectionLimits().maxConnections
                            << " connections at once (from the open-file limit)\n";
        std::printf("listening on %s:%u\n", qPrintable(host), unsigned(port));
        std::fflush(stdout);
        tarvex::quitOnTerminationSignals();
#ifdef __GLIBC__
        // Frames, screenshots and request bodies come and go in megabytes, and glibc keeps what
        // they freed; handing it back each second keeps the server at the size of what it
        // holds, not of its worst burst (cheaper than mmap for every large block).
        QTimer trim;
        QObject::connect(&trim, &QTimer::timeout, [] { malloc_trim(0); });
        trim.start(1000);
#endif
        code = QCoreApplication::exec();
    }  // sign-in checks still running end here, before the stopped line
    QTextStream(stderr) << "tarvex-server: stopped\n";
    return code;
}

}  // namespace tarvex::server
