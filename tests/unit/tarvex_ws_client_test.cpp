#include "app/server_link/tarvex_ws_client.h"
#include "app/platform/secrets/in_memory_secret_store.h"
#include "app/preferences/voice_settings_snapshot.h"
#include "app/server_link/auth_token_store.h"
#include "tests/support/await.h"
#include "tests/support/fake_timer.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scripted_ws_peer.h"

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QWebSocket>
#include <QWebSocketServer>

#include <memory>

using namespace tarvex;
using namespace tarvex::test;
using namespace std::chrono_literals;

namespace {

// A random source that plays back a fixed sequence.
TarvexWsClient::RandomSource sequence(std::vector<double> values) {
    auto state = std::make_shared<std::pair<std::vector<double>, size_t>>(std::move(values), 0);
    return [state] {
        const double v = state->first[state->second % state->first.size()];
        ++state->second;
        return v;
    };
}

struct ClientFixture : ::testing::Test {
    ClientFixture() {
        env.set("TARVEX_WS_URL", QString::fromUtf8(peer.url()));
        await(tokens.init());
        auto t = std::make_unique<FakeOneShotTimer>();
        timer = t.get();
        client = std::make_unique<TarvexWsClient>(tokens, AppConfig(env.lookup()),
                                                  sequence({0.25, 0.5, 0.0, 0.999}), std::move(t));
        client->onTranscript = [this](const QString& text) { transcripts << text; };
        client->onAnswer = [this](const QString& q, const QString& r,
                                  const std::optional<QString>& id, const QString&) {
            answers << (q + "|" + r + "|" + id.value_or("<none>"));
        };
        client->onError = [this](const QString& e, const std::optional<QString>& id) {
            errors << (e + "|" + id.value_or("<none>"));
        };
    }

    std::shared_ptr<ScriptedPeer::Connection> connectAndWait() {
        await(client->connect());
        EXPECT_TRUE(client->isConnected()) << "connected as soon as the channel exists";
        EXPECT_TRUE(runUntil([&] { return peer.last() != nullptr; })) << "peer saw no handshake";
        return peer.last();
    }

    ScriptedPeer peer;
    FakeEnvironment env;
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    AuthTokenStore tokens{secrets};
    FakeOneShotTimer* timer = nullptr;
    std::unique_ptr<TarvexWsClient> client;
    QStringList transcripts, answers, errors;
};

const QList<QByteArray> kHandshakeHeaders = {"host", "upgrade", "connection", "sec-websocket-key",
                                             "sec-websocket-version"};

}  // namespace

TEST_F(ClientFixture, WithoutATokenTheHandshakeCarriesNoAuthorization) {
    auto c = connectAndWait();
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->authorization.isEmpty());
    for (const QByteArray& name : c->headerNames)
        EXPECT_TRUE(kHandshakeHeaders.contains(name)) << "unexpected header " << name.toStdString();
}

TEST_F(ClientFixture, ASignedTokenGoesOutAsBearerAndNothingElseIsAdded) {
    await(tokens.saveToken("head.body.sig"));
    auto c = connectAndWait();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->authorization, "Bearer head.body.sig");
    for (const QByteArray& name : c->headerNames)
        EXPECT_TRUE(kHandshakeHeaders.contains(name) || name == "authorization")
            << "unexpected header " << name.toStdString();
}

TEST_F(ClientFixture, AMisshapenTokenIsClearedBeforeConnecting) {
    await(tokens.saveToken("not-a-jwt"));
    auto c = connectAndWait();
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->authorization.isEmpty());
    EXPECT_FALSE(secrets->values.contains(AuthTokenStore::kTokenKey));
}

TEST_F(ClientFixture, FramesGoOutInOrderWithMembersInOrderAndEmptyOptionalsLeftOut) {
    await(client->connect());
    // Written before the handshake finished: they must still arrive, in order.
    client->sendSTTConfig(VoiceSettingsSnapshot::defaults("interview"));
    client->sendAudioChunkB64("AAEC", "auto", "interview", "", "", "");
    client->sendAudioChunkB64("AAEC", "ru", "dictation", "be brief", "gpt-x", "whisper-1");
    client->flushTranscript("dictation");
    client->requestAnswer(AnswerRequest{});
    AnswerRequest full;
    full.context = {{"interviewer", "Why us?"}, {"candidate", "Because"}};
    full.customPrompt = "prompt";
    full.imagePngB64 = "iVBO";
    full.jobText = "job text";
    full.jobUrl = "https://jobs.example/1";
    full.language = "en";
    full.model = "m";
    full.requestId = "  r-1  ";
    full.resumeText = "cv";
    client->requestAnswer(full);

    ASSERT_TRUE(runUntil([&] { return peer.last() && peer.last()->frames.size() == 6; }));
    const QStringList expected = {
        R"({"type":"stt_config","stt_mode":"interview","stt_min_flush_bytes":32000,"stt_max_flush_bytes":160000,"stt_overlap_bytes":48000,"stt_silence_threshold":85,"stt_silence_flush_chunks":3,"stt_flush_interval_ms":3000})",
        R"({"type":"audio_chunk","data":"AAEC","language":"auto","stt_mode":"interview"})",
        R"({"type":"audio_chunk","data":"AAEC","language":"ru","stt_mode":"dictation","custom_prompt":"be brief","model":"gpt-x","stt_model":"whisper-1"})",
        R"({"type":"flush_transcript","stt_mode":"dictation"})",
        R"({"type":"get_answer","language":""})",
        R"({"type":"get_answer","language":"en","request_id":"r-1","context":[{"speaker":"interviewer","text":"Why us?"},{"speaker":"candidate","text":"Because"}],"custom_prompt":"prompt","model":"m","image_png_b64":"iVBO","resume_text":"cv","job_url":"https://jobs.example/1","job_text":"job text"})",
    };
    EXPECT_EQ(peer.last()->frames, expected);
}

TEST_F(ClientFixture, SendsWhileNotConnectedAreDropped) {
    client->flushTranscript("interview");  // before any connect
    auto c = connectAndWait();
    await(client->disconnect());
    client->flushTranscript("interview");  // after disconnect
    drainEvents(20);
    EXPECT_TRUE(c->frames.isEmpty());
    EXPECT_FALSE(client->isConnected());
}

TEST_F(ClientFixture, IncomingFramesFromThePeerReachTheCallbacks) {
    auto c = connectAndWait();
    ASSERT_TRUE(runUntil(
        [&] { return c->socket && c->socket->state() == QAbstractSocket::ConnectedState; }));
    c->socket->sendTextMessage(R"({"type":"transcript","text":"Tell me about yourself"})");
    c->socket->sendBinaryMessage(
        R"({"type":"answer","question":"Q","response":"R","request_id":7})");
    ASSERT_TRUE(runUntil([&] { return transcripts.size() == 1 && answers.size() == 1; }));
    EXPECT_EQ(transcripts[0], "Tell me about yourself");
    EXPECT_EQ(answers[0], "Q|R|7");
}

struct IncomingCase {
    const char* name;
    const char* frame;
    QStringList transcripts;
    QStringList answers;
    QStringList errors;
};

class IncomingMessages : public ClientFixture,
                         public ::testing::WithParamInterface<IncomingCase> {};

TEST_P(IncomingMessages, FollowTheDropRules) {
    client->handleMessage(QString::fromUtf8(GetParam().frame));
    EXPECT_EQ(transcripts, GetParam().transcripts);
    EXPECT_EQ(answers, GetParam().answers);
    EXPECT_EQ(errors, GetParam().errors);
}

INSTANTIATE_TEST_SUITE_P(
    Table, IncomingMessages,
    ::testing::Values(
        IncomingCase{"transcript", R"({"type":"transcript","text":"hello"})", {"hello"}, {}, {}},
        IncomingCase{"transcriptBlankPasses", R"({"type":"transcript","text":" "})", {" "}, {}, {}},
        IncomingCase{"transcriptNull", R"({"type":"transcript","text":null})", {}, {}, {}},
        IncomingCase{"transcriptEmpty", R"({"type":"transcript","text":""})", {}, {}, {}},
        IncomingCase{"transcriptNumber", R"({"type":"transcript","text":42})", {"42"}, {}, {}},
        IncomingCase{"answer",
                     R"({"type":"answer","question":"Q","response":"R","request_id":"a1"})",
                     {},
                     {"Q|R|a1"},
                     {}},
        IncomingCase{"answerNoId",
                     R"({"type":"answer","question":"Q","response":"R"})",
                     {},
                     {"Q|R|<none>"},
                     {}},
        IncomingCase{"answerNullId",
                     R"({"type":"answer","question":"Q","response":"R","request_id":null})",
                     {},
                     {"Q|R|<none>"},
                     {}},
        IncomingCase{"answerNumericId",
                     R"({"type":"answer","question":"Q","response":"R","request_id":12345678901})",
                     {},
                     {"Q|R|12345678901"},
                     {}},
        IncomingCase{
            "answerEmptyQuestion", R"({"type":"answer","question":"","response":"R"})", {}, {}, {}},
        IncomingCase{"answerNoResponse", R"({"type":"answer","question":"Q"})", {}, {}, {}},
        IncomingCase{
            "error", R"({"type":"error","error":"busy","request_id":"r9"})", {}, {}, {"busy|r9"}},
        IncomingCase{"errorNoId", R"({"type":"error","error":"busy"})", {}, {}, {"busy|<none>"}},
        IncomingCase{"errorEmpty", R"({"type":"error","error":""})", {}, {}, {}},
        IncomingCase{"unknownType", R"({"type":"pong","text":"x"})", {}, {}, {}},
        IncomingCase{"noType", R"({"text":"x"})", {}, {}, {}},
        IncomingCase{"array", R"([{"type":"transcript","text":"x"}])", {}, {}, {}},
        IncomingCase{"bareString", R"("transcript")", {}, {}, {}},
        IncomingCase{"invalidJson", R"({"type":"transcript","text":)", {}, {}, {}},
        IncomingCase{"empty", "", {}, {}, {}}),
    [](const auto& p) { return std::string(p.param.name); });

struct FrameTextCase {
    const char* name;
    QString text;
};

class AudioChunkFrameText : public ::testing::TestWithParam<FrameTextCase> {};

// The hand-written frame must be JSON that reads back to exactly what was given.
TEST_P(AudioChunkFrameText, ReadsBackExactly) {
    const QString text = GetParam().text;
    const QString frame =
        TarvexWsClient::audioChunkFrame("QUJD+/==", text, "interview", text, text, text);
    const auto j = nlohmann::ordered_json::parse(frame.toStdString());
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"type", "data", "language", "stt_mode",
                                              "custom_prompt", "model", "stt_model"}));
    EXPECT_EQ(j["data"], "QUJD+/==");
    for (const char* key : {"language", "custom_prompt", "model", "stt_model"})
        EXPECT_EQ(QString::fromStdString(j[key].get<std::string>()), text) << key;
}

INSTANTIATE_TEST_SUITE_P(
    Table, AudioChunkFrameText,
    ::testing::Values(FrameTextCase{"plain", "auto"},
                      FrameTextCase{"quotesAndBackslashes", R"(say "hi" \ C:\path\)"},
                      FrameTextCase{"controlCharacters",
                                    QString::fromUtf8("a\nb\tc\rd\be\ff\x01g\x1f")},
                      FrameTextCase{"delete", QString::fromUtf8("x\x7fy")},
                      FrameTextCase{"nonAscii", QString::fromUtf8("Отвечай кратко, naïve 😀 𝄞")},
                      FrameTextCase{"slash", "a/b</script>"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(AudioChunkFrame, LeavesOutEmptyOptionalMembers) {
    EXPECT_EQ(TarvexWsClient::audioChunkFrame("AA==", "", "dictation", "", "", ""),
              R"({"type":"audio_chunk","data":"AA==","language":"","stt_mode":"dictation"})");
}

TEST(ReconnectDelay, GrowsByPointSixCappedAtThirtyPlusJitter) {
    const double base[] = {1,         1.6,        2.56, 4.096, 6.5536, 10.48576,
                           16.777216, 26.8435456, 30,   30,    30,     30};
    for (int attempt = 1; attempt <= 12; ++attempt) {
        const auto low = TarvexWsClient::reconnectDelay(attempt, 0.0);
        const auto high = TarvexWsClient::reconnectDelay(attempt, 0.9999);
        EXPECT_EQ(low.count(), std::llround(base[attempt - 1] * 1000)) << "attempt " << attempt;
        EXPECT_EQ(high.count(), std::llround((base[attempt - 1] + 0.79992) * 1000))
            << "attempt " << attempt;
    }
}

TEST_F(ClientFixture, FailingChannelCreationBacksOffUpToTwelveAttempts) {
    // A resource name Qt refuses inside open(): every channel fails as it is created.
    env.set("TARVEX_WS_URL", "ws://127.0.0.1:9/ws%0D%0Ax");
    await(client->connect());
    EXPECT_FALSE(client->isConnected());
    ASSERT_TRUE(client->lastError().has_value());
    EXPECT_TRUE(client->lastError()->startsWith("receive_error="))
        << client->lastError()->toStdString();
    for (int i = 0; i < 14; ++i) {
        ASSERT_TRUE(timer->fire()) << "no retry scheduled after failure " << i + 1;
        drainEvents();
    }
    // The playback sequence 0.25, 0.5, 0.0, 0.999 repeats.
    const double jitter[] = {0.25, 0.5, 0.0, 0.999};
    ASSERT_EQ(timer->delays.size(), 15u);
    for (size_t i = 0; i < timer->delays.size(); ++i) {
        const int attempt = std::min<int>(int(i) + 1, 12);
        EXPECT_EQ(timer->delays[i], TarvexWsClient::reconnectDelay(attempt, jitter[i % 4])) << i;
    }
    EXPECT_EQ(timer->delays[2], 2560ms);   // third failure: 2.56 s + 0
    EXPECT_GE(timer->delays[8], 30000ms);  // ninth and later: 30 to 30.8 s
    EXPECT_LT(timer->delays[8], 30800ms);
    EXPECT_EQ(client->reconnectAttempts(), 12);
    EXPECT_TRUE(peer.connections.empty());
}

TEST_F(ClientFixture, DisconnectCancelsAPendingReconnect) {
    env.set("TARVEX_WS_URL", "ws://127.0.0.1:9/ws%0D%0Ax");
    await(client->connect());
    ASSERT_TRUE(timer->isActive());
    await(client->disconnect("dictation_stopped"));
    EXPECT_FALSE(timer->isActive());
    EXPECT_FALSE(client->wantConnected());
    EXPECT_EQ(client->reconnectAttempts(), 0);
    EXPECT_EQ(client->lastError(), QString("dictation_stopped"));
}

TEST_F(ClientFixture, AFailedHandshakeIsAReceiveErrorRetriedQuickly) {
    peer.close();  // nothing listens any more
    await(client->connect());
    EXPECT_TRUE(client->isConnected()) << "the channel exists before its handshake";
    ASSERT_TRUE(runUntil([&] { return !client->isConnected(); }));
    ASSERT_TRUE(client->lastError().has_value());
    EXPECT_TRUE(client->lastError()->startsWith("receive_error="))
        << client->lastError()->toStdString();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("WebSocket receive error: "));
    EXPECT_TRUE(errors[0].endsWith("|<none>"));
    // Channel creation itself succeeded, so the back-off starts over every time.
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(timer->isActive());
        EXPECT_GE(timer->delays.back(), 1000ms);
        EXPECT_LT(timer->delays.back(), 1800ms);
        timer->fire();
        ASSERT_TRUE(runUntil([&] { return !client->isConnected() && timer->isActive(); }));
    }
}

TEST_F(ClientFixture, APeerThatClosesLeadsToClosedAndARetry) {
    auto c = connectAndWait();
    ASSERT_TRUE(runUntil(
        [&] { return c->socket && c->socket->state() == QAbstractSocket::ConnectedState; }));
    c->socket->close();
    ASSERT_TRUE(runUntil([&] { return !client->isConnected(); }));
    EXPECT_EQ(client->lastError(), QString("closed"));
    ASSERT_TRUE(timer->isActive());
    timer->fire();
    ASSERT_TRUE(runUntil([&] { return peer.connections.size() == 2; })) << "the retry reconnects";
}

TEST_F(ClientFixture, ATokenChangeReconnectsWithTheNewTokenWhileConnected) {
    await(tokens.saveToken("one.two.three"));
    auto first = connectAndWait();
    ASSERT_TRUE(runUntil([&] {
        return first->socket && first->socket->state() == QAbstractSocket::ConnectedState;
    }));
    await(tokens.saveToken("four.five.six"));
    ASSERT_TRUE(runUntil([&] { return peer.connections.size() == 2; }));
    EXPECT_EQ(peer.connections[1]->authorization, "Bearer four.five.six");
    EXPECT_TRUE(client->isConnected());
    EXPECT_TRUE(client->wantConnected());
}

TEST_F(ClientFixture, ATokenChangeWhileIdleOpensNothing) {
    await(tokens.saveToken("one.two.three"));
    drainEvents(20);
    EXPECT_TRUE(peer.connections.empty());
    auto c = connectAndWait();
    await(client->disconnect());
    await(tokens.saveToken("four.five.six"));
    drainEvents(20);
    EXPECT_EQ(peer.connections.size(), 1u);
    EXPECT_FALSE(client->isConnected());
}

TEST_F(ClientFixture, AnUnparsableAddressMakesConnectFail) {
    env.set("TARVEX_WS_URL", "ws://exa mple.org/ws");
    EXPECT_THROW(await(client->connect()), std::invalid_argument);
}
