#include "app/server_link/tarvex_ws_client.h"
#include "server/answers/openai_chat_answer_backend.h"
#include "server/auth/token_signer.h"
#include "server/http/assistant_server.h"
#include "server/openai/blocking_http.h"
#include "server/realtime/relay_bounds.h"
#include "server/speech/openai_transcription_recognizer.h"
#include "tests/support/await.h"
#include "tests/support/scripted_http_peer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QThreadPool>
#include <QWebSocket>
#include <QtEndian>

#include <nlohmann/json.hpp>

#include <cmath>
#include <future>

using namespace tarvex::server;
using tarvex::test::HttpReplyScript;
using tarvex::test::HttpRequestRecord;
using tarvex::test::runUntil;
using tarvex::test::ScriptedHttpPeer;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

const QString kKey = QStringLiteral("sk-test-5ecret");

HttpReplyScript json(int status, const char* body) {
    return {status, "application/json", body, false};
}

// Runs `f` on a worker thread, as the server does, while this thread serves the fake API.
template <typename F>
auto offThread(F f) {
    auto future = std::async(std::launch::async, std::move(f));
    EXPECT_TRUE(runUntil(
        [&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        std::chrono::seconds(30)));
    return future.get();
}

// The parts of a multipart/form-data body, by name.
std::map<QByteArray, QByteArray> formParts(const HttpRequestRecord& request) {
    const QByteArray type = request.headers.value("content-type");
    const QByteArray boundary = "--" + type.mid(type.indexOf("boundary=") + 9);
    std::map<QByteArray, QByteArray> parts;
    qsizetype at = request.body.indexOf(boundary);
    while (at >= 0) {
        const qsizetype start = at + boundary.size() + 2;
        const qsizetype next = request.body.indexOf(boundary, start);
        if (next < 0) break;
        const QByteArray part = request.body.mid(start, next - start - 2);
        const qsizetype headerEnd = part.indexOf("\r\n\r\n");
        const QByteArray headers = part.left(headerEnd);
        const qsizetype nameAt = headers.indexOf("name=\"") + 6;
        parts[headers.mid(nameAt, headers.indexOf('"', nameAt) - nameAt)] = part.mid(headerEnd + 4);
        at = next;
    }
    return parts;
}

QByteArray tonePcm(int samples) {
    QByteArray pcm(samples * 2, Qt::Uninitialized);
    auto* s = reinterpret_cast<qint16*>(pcm.data());
    for (int i = 0; i < samples; ++i) s[i] = qint16(8000 * std::sin(2 * M_PI * 440 * i / 16000.0));
    return pcm;
}

OpenAiEndpointConfig configFor(const ScriptedHttpPeer& peer, const QString& path = {}) {
    OpenAiEndpointConfig config;
    config.baseUrl = QUrl(peer.url(path));
    config.apiKey = kKey;
    config.model = QStringLiteral("whisper-large");
    config.timeout = std::chrono::milliseconds(5000);
    return config;
}

}  // namespace

TEST(OpenAiTranscription, PostsTheSegmentAsAWavFileWithTheModelAndKey) {
    ScriptedHttpPeer api([](const HttpRequestRecord&) {
        return json(200, R"({"text":"  tell me about yourself "})");
    });
    OpenAiTranscriptionRecognizer recognizer(configFor(api));
    const QByteArray pcm = tonePcm(8000);

    EXPECT_EQ(offThread([&] { return recognizer.recognize(pcm, QString()); }),
              QStringLiteral("tell me about yourself"));
    // The client's "stt_model" wins over the configured one.
    offThread([&] { return recognizer.recognize(pcm, QStringLiteral("client-model")); });

    const auto requests = api.requests();
    ASSERT_EQ(requests.size(), 2u);
    const HttpRequestRecord& r = requests[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/v1/audio/transcriptions");
    EXPECT_EQ(r.headers.value("authorization"), "Bearer " + kKey.toUtf8());
    EXPECT_TRUE(r.headers.value("content-type").startsWith("multipart/form-data; boundary="));
    auto parts = formParts(r);
    EXPECT_EQ(parts["model"], "whisper-large");
    EXPECT_EQ(parts["response_format"], "json");
    const QByteArray wav = parts["file"];
    ASSERT_EQ(wav.size(), 44 + pcm.size());
    EXPECT_TRUE(wav.startsWith("RIFF"));
    EXPECT_EQ(wav.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(qFromLittleEndian<quint16>(wav.constData() + 22), 1);  // mono
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 24), 16000u);
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 40), quint32(pcm.size()));
    EXPECT_EQ(wav.mid(44), pcm);
    EXPECT_EQ(formParts(requests[1])["model"], "client-model");
}

TEST(OpenAiEndpoint, AcceptsTheBaseInItsUsualForms) {
    const QString path = QStringLiteral("/audio/transcriptions");
    for (const char* base :
         {"https://api.example.com", "https://api.example.com/", "https://api.example.com/v1",
          "https://api.example.com/v1/", "https://api.example.com/v1/audio/transcriptions"})
        EXPECT_EQ(openAiEndpoint(QUrl(base), path).toString(),
                  "https://api.example.com/v1/audio/transcriptions")
            << base;
    EXPECT_EQ(openAiEndpoint(QUrl("http://10.0.0.2:8000/openai/v1"), path).toString(),
              "http://10.0.0.2:8000/openai/v1/audio/transcriptions");
}

struct FailureCase {
    const char* name;
    HttpReplyScript reply;
    const char* expected;
};

class OpenAiFailures : public ::testing::TestWithParam<FailureCase> {};

// Both backends turn every failure into a short exception that names the service and never
// carries the key; the session turns that into an "error" frame.
TEST_P(OpenAiFailures, BecomeShortErrorsWithoutTheKey) {
    const FailureCase& c = GetParam();
    ScriptedHttpPeer api([&](const HttpRequestRecord&) { return c.reply; });
    OpenAiEndpointConfig config = configFor(api);
    config.timeout = std::chrono::milliseconds(400);

    OpenAiTranscriptionRecognizer recognizer(config);
    const std::string sttError = offThread([&] {
        try {
            recognizer.recognize(tonePcm(1600), QString());
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    });
    EXPECT_THAT(sttError, HasSubstr("transcription service"));
    EXPECT_THAT(sttError, HasSubstr(c.expected));
    EXPECT_THAT(sttError, Not(HasSubstr(kKey.toStdString())));
    EXPECT_LT(sttError.size(), 400u) << "errors end up in a status line";

    OpenAiChatAnswerBackend chat(config);
    const std::string chatError = offThread([&] {
        try {
            chat.answer(AnswerRequestData{});
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    });
    EXPECT_THAT(chatError, HasSubstr("answer service"));
    EXPECT_THAT(chatError, HasSubstr(c.expected));
    EXPECT_THAT(chatError, Not(HasSubstr(kKey.toStdString())));
}

INSTANTIATE_TEST_SUITE_P(
    Replies, OpenAiFailures,
    ::testing::Values(
        FailureCase{"unauthorised",
                    json(401, R"({"error":{"message":"Incorrect API key provided: sk-t***"}})"),
                    "HTTP 401: Incorrect API key provided"},
        FailureCase{"serverErrorWithHtml",
                    {502, "text/html", QByteArray("<html>Bad gateway</html>"), false},
                    "HTTP 502: <html>Bad gateway</html>"},
        FailureCase{"hugeErrorBodyIsCut", json(500, QByteArray(5000, 'x').constData()),
                    "HTTP 500: xxxx"},
        FailureCase{"notJson", {200, "text/plain", "hello", false}, "without"},
        FailureCase{"wrongJson", json(200, R"({"choices":[],"txt":1})"), "without"},
        FailureCase{"silent", {200, "", "", true}, "did not answer within 0.4 s"},
        // Nested past the limit, a reply is not parsed, however good the rest of it: code that
        // recurses over a document that deep ends the process.
        FailureCase{"deeplyNested",
                    {200, "application/json",
                     R"({"text":"heard","choices":[{"message":{"content":"answer"}}],"x":)" +
                         QByteArray(100'000, '[') + QByteArray(100'000, ']') + "}",
                     false},
                    "without"},
        FailureCase{"deeplyNestedError",
                    {500, "application/json",
                     R"({"x":)" + QByteArray(100'000, '[') + QByteArray(100'000, ']') +
                         R"(,"error":{"message":"quota"}})",
                     false},
                    "HTTP 500: {\"x\":[[["}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(OpenAiTranscription, AnUnreachableServiceIsAnError) {
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        closedPort = probe.serverPort();
    }
    OpenAiEndpointConfig config;
    config.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closedPort));
    OpenAiTranscriptionRecognizer recognizer(config);
    const std::string error = offThread([&] {
        try {
            recognizer.recognize(tonePcm(160), QString());
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    });
    EXPECT_THAT(error, HasSubstr("could not be reached"));
}

TEST(OpenAiChat, SendsContextPromptAttachmentsLanguageAndTheScreenshot) {
    ScriptedHttpPeer api([](const HttpRequestRecord&) {
        return json(200, R"({"id":"c1","choices":[{"index":0,"message":{"role":"assistant",)"
                         R"("content":"I led the Qt port of our audio engine."}}]})");
    });
    OpenAiEndpointConfig config = configFor(api, QStringLiteral("/v1"));
    config.model = QStringLiteral("configured-model");
    OpenAiChatAnswerBackend backend(config);

    AnswerRequestData request;
    request.context.lines = {{"interviewer", "Hello."},
                             {"candidate", "Hi, nice to meet you."},
                             {"interviewer", "What was your hardest project?"}};
    request.context.customPrompt = QStringLiteral("Keep it under a minute.");
    request.context.resumeText = QStringLiteral("Ported an audio engine to Qt 6.");
    request.context.jobText = QStringLiteral("Senior C++ developer, realtime audio.");
    request.context.jobUrl = QStringLiteral("https://jobs.example.com/42");
    request.context.language = QStringLiteral("de");
    request.model = QStringLiteral("client-model");
    request.imagePng = QByteArray("\x89PNG\r\n\x1a\nfake", 12);

    const HintAnswer answer = offThread([&] { return backend.answer(request); });
    EXPECT_EQ(answer.question, QStringLiteral("What was your hardest project?"));
    EXPECT_EQ(answer.response, QStringLiteral("I led the Qt port of our audio engine."));

    const auto requests = api.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/v1/chat/completions");
    EXPECT_EQ(requests[0].headers.value("authorization"), "Bearer " + kKey.toUtf8());
    EXPECT_EQ(requests[0].headers.value("content-type"), "application/json");
    const auto body = nlohmann::json::parse(requests[0].body.toStdString());
    EXPECT_EQ(body["model"], "client-model");
    ASSERT_EQ(body["messages"].size(), 2u);
    EXPECT_EQ(body["messages"][0]["role"], "system");
    EXPECT_THAT(body["messages"][0]["content"].get<std::string>(), HasSubstr("Answer in German."));
    const auto& user = body["messages"][1];
    EXPECT_EQ(user["role"], "user");
    ASSERT_TRUE(user["content"].is_array());
    ASSERT_EQ(user["content"].size(), 2u);
    const std::string text = user["content"][0]["text"];
    for (const char* expected :
         {"Interviewer: Hello.\nCandidate: Hi, nice to meet you.\nInterviewer: What was your "
          "hardest project?",
          "Keep it under a minute.", "Ported an audio engine to Qt 6.",
          "(https://jobs.example.com/42)", "Senior C++ developer, realtime audio."})
        EXPECT_THAT(text, HasSubstr(expected));
    EXPECT_EQ(user["content"][1]["type"], "image_url");
    EXPECT_EQ(user["content"][1]["image_url"]["url"],
              "data:image/png;base64," + request.imagePng.toBase64().toStdString());
}

// The bytes sent are the same document, however the screenshot was spliced in, also when the
// candidate's own text looks like the splice marker.
TEST(OpenAiChat, ThePayloadIsTheBodyAsSent) {
    for (const bool withImage : {true, false}) {
        AnswerRequestData request;
        request.context.lines = {{"interviewer", "What is \"tarvex-screenshot-1\"?"}};
        request.context.customPrompt = R"("url":"tarvex-screenshot-" and a \ backslash)";
        if (withImage) request.imagePng = QByteArray(100'001, '\x89');
        const auto payload = chatCompletionPayload(request, QStringLiteral("m"));
        EXPECT_EQ(nlohmann::ordered_json::parse(payload.toStdString()),
                  chatCompletionBody(request, QStringLiteral("m")))
            << withImage;
    }
}

TEST(OpenAiChat, WithoutAScreenshotTheUserMessageIsPlainText) {
    AnswerRequestData request;
    request.context.lines = {{"interviewer", "Why us?"}};
    const auto body = chatCompletionBody(request, QStringLiteral("fallback-model"));
    EXPECT_EQ(body["model"], "fallback-model");
    EXPECT_TRUE(body["messages"][1]["content"].is_string());
    EXPECT_THAT(body["messages"][0]["content"].get<std::string>(),
                HasSubstr("the language the interviewer speaks"));
}

TEST(OpenAiChat, ReadsContentPartsAndRefusesEmptyAnswers) {
    EXPECT_EQ(chatCompletionText(
                  R"({"choices":[{"message":{"content":[{"type":"text","text":"Part one. "},)"
                  R"({"type":"text","text":"Part two."}]}}]})"),
              QStringLiteral("Part one. Part two."));
    EXPECT_THROW(chatCompletionText(R"({"choices":[{"message":{"content":"   "}}]})"),
                 std::runtime_error);
    EXPECT_THROW(chatCompletionText(R"({"choices":[{"message":{"content":null}}]})"),
                 std::runtime_error);
}

// Through the real server: the remote backends feed "transcript" and "answer" frames, a failing
// answer service still gets its "error" with the request id, and a stalled answer never holds up
// another connection's transcripts.
// Events arrive in whatever pieces the network makes: the text is the same however they are cut.
TEST(OpenAiChatStream, ReadsTheSameTextHoweverTheBytesAreSplit) {
    const QByteArray events =
        ": keep-alive\r\n\r\n"
        "data: {\"model\":\"m-2026\",\"choices\":[{\"delta\":{\"role\":\"assistant\"}}]}\r\n\r\n"
        "data: {\"model\":\"m-2026\",\"choices\":[{\"delta\":{\"content\":\"Приве\"}}]}\n\n"
        "event: ping\ndata: {}\n\n"
        "data: {\"choices\":[{\"delta\":{\"content\":\"т, \"}}]}\n\n"
        "data: {\"choices\":[{\"delta\":{\"content\":\"world\"},\"finish_reason\":null}]}\n\n"
        "data: [DONE]\n\n";
    for (const qsizetype step : {qsizetype(1), qsizetype(7), events.size()}) {
        SCOPED_TRACE(step);
        ChatCompletionStream stream;
        for (qsizetype at = 0; at < events.size(); at += step) stream.feed(events.mid(at, step));
        EXPECT_EQ(stream.text(), QStringLiteral("Привет, world"));
        EXPECT_EQ(stream.model(), QStringLiteral("m-2026"));
        EXPECT_TRUE(stream.complete());
    }
    ChatCompletionStream unfinished;
    unfinished.feed("data: {\"choices\":[{\"delta\":{\"content\":\"half\"}}]}\n\n");
    EXPECT_FALSE(unfinished.complete());
    ChatCompletionStream stopped;
    stopped.feed("data: {\"choices\":[{\"delta\":{},\"finish_reason\":\"stop\"}]}\n\n");
    EXPECT_TRUE(stopped.complete());
}

TEST(OpenAiChatStream, ALineWithoutEndIsRefusedAtItsBound) {
    ChatCompletionStream stream;
    const QByteArray piece(64 * 1024, 'x');
    EXPECT_THROW(
        {
            for (int i = 0; i < 20; ++i) stream.feed("data: " + piece);
        },
        std::runtime_error);
}

TEST(OpenAiBackendsInTheServer, TranscriptsAnswersAndErrorsReachTheClient) {
    ScriptedHttpPeer api([](const HttpRequestRecord& r) {
        if (r.path.endsWith("/audio/transcriptions")) return json(200, R"({"text":"hello there"})");
        if (r.body.contains("stall please")) return HttpReplyScript{200, "", "", true};
        if (r.body.contains("fail please"))
            return json(500, R"({"error":{"message":"model overloaded"}})");
        return json(200, R"({"choices":[{"message":{"content":"Say yes."}}]})");
    });
    OpenAiEndpointConfig config = configFor(api);
    config.timeout = std::chrono::milliseconds(4000);
    QThreadPool recognition;
    QThreadPool answers;
    SessionServices services;
    services.recognizer = std::make_shared<OpenAiTranscriptionRecognizer>(config);
    services.answers = std::make_shared<OpenAiChatAnswerBackend>(config);
    services.workers = &recognition;
    services.answerWorkers = &answers;
    const TokenSigner signer(QByteArray(32, 'k'));
    AssistantServer server([&](const QString& t) { return signer.verify(t); }, services);
    const quint16 port = server.listen(QHostAddress::LocalHost, 0);
    ASSERT_NE(port, 0);

    struct Client {
        QWebSocket socket;
        std::vector<nlohmann::json> frames;
    };
    Client stalled;
    Client other;
    for (Client* c : {&stalled, &other}) {
        QObject::connect(&c->socket, &QWebSocket::textMessageReceived, [c](const QString& f) {
            c->frames.push_back(nlohmann::json::parse(f.toStdString()));
        });
        QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(port)));
        request.setRawHeader("Authorization", "Bearer " + signer.issue("ana").toLatin1());
        c->socket.open(request);
    }
    ASSERT_TRUE(runUntil([&] {
        return stalled.socket.state() == QAbstractSocket::ConnectedState &&
               other.socket.state() == QAbstractSocket::ConnectedState;
    }));

    stalled.socket.sendTextMessage(
        R"({"type":"get_answer","language":"en","request_id":"r1","custom_prompt":"stall please"})");
    ASSERT_TRUE(runUntil([&] { return api.requests().size() == 1; }));
    other.socket.sendTextMessage(tarvex::TarvexWsClient::audioChunkFrame(
        QString::fromLatin1(tonePcm(12000).toBase64()), "auto", "interview", "", "", ""));
    other.socket.sendTextMessage(R"({"type":"flush_transcript","stt_mode":"interview"})");
    ASSERT_TRUE(runUntil([&] { return !other.frames.empty(); }));
    EXPECT_EQ(other.frames[0]["type"], "transcript");
    EXPECT_EQ(other.frames[0]["text"], "hello there");
    EXPECT_TRUE(stalled.frames.empty()) << "the stalled answer was expected to still be pending";

    other.socket.sendTextMessage(
        R"({"type":"get_answer","language":"en","request_id":7,"custom_prompt":"fail please"})");
    other.socket.sendTextMessage(
        R"({"type":"get_answer","language":"en","request_id":"ok","context":[{"speaker":"interviewer","text":"Can you start Monday?"}]})");
    ASSERT_TRUE(runUntil([&] { return other.frames.size() == 3 && stalled.frames.size() == 1; },
                         std::chrono::seconds(20)));
    std::map<std::string, nlohmann::json> byId;
    for (size_t i = 1; i < other.frames.size(); ++i)
        byId[other.frames[i]["request_id"].get<std::string>()] = other.frames[i];
    EXPECT_EQ(byId["7"]["type"], "error");
    EXPECT_THAT(byId["7"]["error"].get<std::string>(), HasSubstr("HTTP 500: model overloaded"));
    EXPECT_EQ(byId["ok"]["type"], "answer");
    EXPECT_EQ(byId["ok"]["question"], "Can you start Monday?");
    EXPECT_EQ(byId["ok"]["response"], "Say yes.");
    EXPECT_EQ(stalled.frames[0]["type"], "error");
    EXPECT_EQ(stalled.frames[0]["request_id"], "r1");
    EXPECT_THAT(stalled.frames[0]["error"].get<std::string>(), HasSubstr("did not answer"));
}

// A transcript of a megabyte froze the client that laid it out: whatever a remote recogniser or
// answer service returns, the frames carry a bounded start of it, cut at a word.
TEST(OpenAiBackendsInTheServer, AHugeTranscriptOrAnswerIsCutBeforeItIsRelayed) {
    QByteArray words;
    for (int i = 0; words.size() < 1024 * 1024; ++i) words += "word" + QByteArray::number(i) + ' ';
    const QString wordsText = QString::fromLatin1(words).trimmed();
    ScriptedHttpPeer api([&](const HttpRequestRecord& r) {
        const QByteArray body = r.path.endsWith("/audio/transcriptions")
                                    ? R"({"text":")" + words + R"("})"
                                    : R"({"choices":[{"message":{"content":")" + words + R"("}}]})";
        return HttpReplyScript{200, "application/json", body, false};
    });
    QThreadPool recognition;
    QThreadPool answers;
    SessionServices services;
    services.recognizer = std::make_shared<OpenAiTranscriptionRecognizer>(configFor(api));
    services.answers = std::make_shared<OpenAiChatAnswerBackend>(configFor(api));
    services.workers = &recognition;
    services.answerWorkers = &answers;
    const TokenSigner signer(QByteArray(32, 'k'));
    AssistantServer server([&](const QString& t) { return signer.verify(t); }, services);
    const quint16 port = server.listen(QHostAddress::LocalHost, 0);
    ASSERT_NE(port, 0);
    QWebSocket socket;
    std::vector<nlohmann::json> frames;
    QObject::connect(&socket, &QWebSocket::textMessageReceived, [&](const QString& f) {
        frames.push_back(nlohmann::json::parse(f.toStdString()));
    });
    QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(port)));
    request.setRawHeader("Authorization", "Bearer " + signer.issue("ana").toLatin1());
    socket.open(request);
    ASSERT_TRUE(runUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));

    socket.sendTextMessage(tarvex::TarvexWsClient::audioChunkFrame(
        QString::fromLatin1(tonePcm(12000).toBase64()), "auto", "interview", "", "", ""));
    socket.sendTextMessage(R"({"type":"flush_transcript","stt_mode":"interview"})");
    socket.sendTextMessage(
        R"({"type":"get_answer","language":"en","request_id":"a","context":[{"speaker":"interviewer","text":"Why?"}]})");
    ASSERT_TRUE(runUntil([&] { return frames.size() == 2; }, std::chrono::seconds(20)));

    std::map<std::string, QString> relayed;
    for (const auto& f : frames)
        relayed[f["type"].get<std::string>()] = QString::fromStdString(
            f[f["type"] == "answer" ? "response" : "text"].get<std::string>());
    for (const auto& [type, max] :
         {std::pair{std::string("transcript"), kMaxRelayedTranscriptChars},
          std::pair{std::string("answer"), kMaxRelayedAnswerChars}}) {
        SCOPED_TRACE(type);
        ASSERT_EQ(relayed.count(type), 1u);
        const QString& text = relayed[type];
        EXPECT_LE(text.size(), max);
        EXPECT_GE(text.size(), max * 9 / 10) << "no more was cut than the word needs";
        ASSERT_TRUE(text.endsWith(u'\u2026'));
        const QString kept = text.chopped(1);
        EXPECT_TRUE(wordsText.startsWith(kept));
        EXPECT_EQ(wordsText.at(kept.size()), u' ') << "cut inside a word";
    }
}
