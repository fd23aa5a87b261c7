#include "server/server_options.h"
#include "tests/support/scoped_env.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace tarvex::server;
using tarvex::test::ScopedEnv;
using ::testing::HasSubstr;

namespace {

ParsedOptions parse(QStringList args) {
    args.prepend(QStringLiteral("tarvex-server"));
    return parseServerOptions(args);
}

}  // namespace

TEST(ServerOptions, ListenAddressesInTheirForms) {
    struct Case {
        const char* text;
        const char* host;  // nullptr: refused
        quint16 port;
    };
    for (const Case& c : {Case{"127.0.0.1:0", "127.0.0.1", 0}, Case{":8080", "127.0.0.1", 8080},
                          Case{"localhost:1", "127.0.0.1", 1}, Case{"[::1]:9000", "::1", 9000},
                          Case{"0.0.0.0:65535", "0.0.0.0", 65535}, Case{"127.0.0.1", nullptr, 0},
                          Case{"127.0.0.1:65536", nullptr, 0}, Case{"example.com:80", nullptr, 0},
                          Case{"1.2.3.4:-1", nullptr, 0}}) {
        const auto parsed = parseListenAddress(QString::fromLatin1(c.text));
        if (!c.host) {
            EXPECT_FALSE(parsed) << c.text;
            continue;
        }
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(parsed->first, QHostAddress(QString::fromLatin1(c.host))) << c.text;
        EXPECT_EQ(parsed->second, c.port) << c.text;
    }
}

TEST(ServerOptions, RemoteBackendsAreOffUnlessAUrlIsGiven) {
    ScopedEnv stt("TARVEX_SERVER_STT_URL", nullptr);
    ScopedEnv answer("TARVEX_SERVER_ANSWER_URL", nullptr);
    const ParsedOptions parsed = parse({});
    ASSERT_TRUE(parsed.options);
    EXPECT_FALSE(parsed.options->transcription);
    EXPECT_FALSE(parsed.options->chat);
}

TEST(ServerOptions, BackendSettingsFromFlagsKeyFilesAndTheEnvironment) {
    QTemporaryDir dir;
    const QString keyFile = dir.filePath(QStringLiteral("key"));
    QFile file(keyFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("sk-from-file\n");
    file.close();
    ScopedEnv answerUrl("TARVEX_SERVER_ANSWER_URL", "https://llm.example.com/v1");
    ScopedEnv answerKey("TARVEX_SERVER_ANSWER_KEY", "sk-from-env");
    ScopedEnv answerModel("TARVEX_SERVER_ANSWER_MODEL", nullptr);

    const ParsedOptions parsed =
        parse({"--stt-url", "http://127.0.0.1:9000", "--stt-model", "whisper-large-v3",
               "--stt-key-file", keyFile, "--backend-timeout", "2.5"});
    ASSERT_TRUE(parsed.options) << parsed.output.toStdString();
    ASSERT_TRUE(parsed.options->transcription);
    EXPECT_EQ(parsed.options->transcription->baseUrl, QUrl("http://127.0.0.1:9000"));
    EXPECT_EQ(parsed.options->transcription->model, "whisper-large-v3");
    EXPECT_EQ(parsed.options->transcription->apiKey, "sk-from-file");
    EXPECT_EQ(parsed.options->transcription->timeout, std::chrono::milliseconds(2500));
    ASSERT_TRUE(parsed.options->chat);
    EXPECT_EQ(parsed.options->chat->apiKey, "sk-from-env");
    EXPECT_EQ(parsed.options->chat->model, "gpt-4o-mini");
}

TEST(ServerOptions, BadBackendSettingsStopWithAClearMessage) {
    ScopedEnv answerUrl("TARVEX_SERVER_ANSWER_URL", nullptr);
    struct Case {
        QStringList args;
        const char* message;
    };
    for (const Case& c :
         {Case{{"--stt-url", "ftp://example.com"}, "--stt-url: expected an http or https URL"},
          Case{{"--answer-url", "not a url"}, "--answer-url: expected"},
          Case{{"--answer-url", "https://x.example", "--answer-key-file", "/nonexistent/key"},
               "cannot read /nonexistent/key"},
          Case{{"--backend-timeout", "0"}, "--backend-timeout"},
          Case{{"--listen", "nowhere"}, "--listen: expected HOST:PORT"},
          Case{{"--stt-key", "sk-1"}, "Unknown option"}}) {
        const ParsedOptions parsed = parse(c.args);
        EXPECT_FALSE(parsed.options) << c.args.join(' ').toStdString();
        EXPECT_EQ(parsed.exitCode, 2);
        EXPECT_THAT(parsed.output.toStdString(), HasSubstr(c.message));
    }
}

TEST(ServerOptions, ScriptedBackendsOnlyByTheirFlagAndNeverWithRealServices) {
    ScopedEnv stt("TARVEX_SERVER_STT_URL", nullptr);
    ScopedEnv answer("TARVEX_SERVER_ANSWER_URL", nullptr);
    {
        ScopedEnv lookalike("TARVEX_SERVER_SCRIPTED_BACKENDS", "1");
        const ParsedOptions plain = parse({});
        ASSERT_TRUE(plain.options);
        EXPECT_FALSE(plain.options->scriptedBackends) << "the environment cannot switch it on";
    }
    const ParsedOptions scripted = parse({"--scripted-backends"});
    ASSERT_TRUE(scripted.options) << scripted.output.toStdString();
    EXPECT_TRUE(scripted.options->scriptedBackends);

    for (const QStringList& args :
         {QStringList{"--scripted-backends", "--stt-url", "http://a.b"},
          QStringList{"--answer-url", "http://a.b", "--scripted-backends"}}) {
        const ParsedOptions parsed = parse(args);
        EXPECT_FALSE(parsed.options) << args.join(' ').toStdString();
        EXPECT_EQ(parsed.exitCode, 2);
        EXPECT_THAT(parsed.output.toStdString(),
                    HasSubstr("--scripted-backends: cannot be combined"));
    }
    ScopedEnv sttFromEnv("TARVEX_SERVER_STT_URL", "http://127.0.0.1:9000");
    EXPECT_FALSE(parse({"--scripted-backends"}).options);
}

TEST(ServerOptions, AScriptedAnswerStreamOnlyWithTheScriptedBackendsAndAValidPace) {
    ScopedEnv stt("TARVEX_SERVER_STT_URL", nullptr);
    ScopedEnv answer("TARVEX_SERVER_ANSWER_URL", nullptr);
    const ParsedOptions paced =
        parse({"--scripted-backends", "--scripted-answer-stream", "300,40"});
    ASSERT_TRUE(paced.options) << paced.output.toStdString();
    ASSERT_TRUE(paced.options->scriptedAnswerStream);
    EXPECT_EQ(paced.options->scriptedAnswerStream->firstPiece, std::chrono::milliseconds(300));
    EXPECT_EQ(paced.options->scriptedAnswerStream->interval, std::chrono::milliseconds(40));
    EXPECT_FALSE(parse({"--scripted-backends"}).options->scriptedAnswerStream);

    struct Case {
        QStringList args;
        const char* message;
    };
    for (const Case& c :
         {Case{{"--scripted-answer-stream", "300,40"}, "only with --scripted-backends"},
          Case{{"--scripted-backends", "--scripted-answer-stream", "300"}, "expected FIRST_MS"},
          Case{{"--scripted-backends", "--scripted-answer-stream", "a,40"}, "expected FIRST_MS"},
          Case{{"--scripted-backends", "--scripted-answer-stream", "300,-1"}, "expected FIRST_MS"},
          Case{{"--scripted-backends", "--scripted-answer-stream", "90000,1"},
               "expected FIRST_MS"}}) {
        const ParsedOptions parsed = parse(c.args);
        EXPECT_FALSE(parsed.options) << c.args.join(' ').toStdString();
        EXPECT_EQ(parsed.exitCode, 2);
        EXPECT_THAT(parsed.output.toStdString(), HasSubstr(c.message));
    }
}

TEST(ServerOptions, RealtimePingsFromFlagsOrTheEnvironmentWithSaneDefaults) {
    {
        ScopedEnv interval("TARVEX_SERVER_WS_PING_INTERVAL", nullptr);
        ScopedEnv missed("TARVEX_SERVER_WS_MISSED_PINGS", nullptr);
        const ParsedOptions defaults = parse({});
        ASSERT_TRUE(defaults.options);
        EXPECT_EQ(defaults.options->keepAlive.pingInterval, std::chrono::seconds(20));
        EXPECT_EQ(defaults.options->keepAlive.missedPings, 2);

        const ParsedOptions flags = parse({"--ws-ping-interval", "0.25", "--ws-missed-pings", "3"});
        ASSERT_TRUE(flags.options) << flags.output.toStdString();
        EXPECT_EQ(flags.options->keepAlive.pingInterval, std::chrono::milliseconds(250));
        EXPECT_EQ(flags.options->keepAlive.missedPings, 3);
    }
    ScopedEnv interval("TARVEX_SERVER_WS_PING_INTERVAL", "5");
    ScopedEnv missed("TARVEX_SERVER_WS_MISSED_PINGS", "4");
    const ParsedOptions env = parse({});
    ASSERT_TRUE(env.options);
    EXPECT_EQ(env.options->keepAlive.pingInterval, std::chrono::seconds(5));
    EXPECT_EQ(env.options->keepAlive.missedPings, 4);
    EXPECT_EQ(parse({"--ws-ping-interval", "7"}).options->keepAlive.pingInterval,
              std::chrono::seconds(7))
        << "the flag wins";

    for (const QStringList& args :
         {QStringList{"--ws-ping-interval", "0"}, QStringList{"--ws-ping-interval", "often"},
          QStringList{"--ws-ping-interval", "7200"}, QStringList{"--ws-missed-pings", "0"},
          QStringList{"--ws-missed-pings", "1.5"}}) {
        const ParsedOptions parsed = parse(args);
        EXPECT_FALSE(parsed.options) << args.join(' ').toStdString();
        EXPECT_EQ(parsed.exitCode, 2);
        EXPECT_THAT(parsed.output.toStdString(),
                    HasSubstr(args.first().toStdString() + ": expected"));
    }
}
