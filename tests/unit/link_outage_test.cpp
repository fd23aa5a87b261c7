// The realtime link during outages: audio written while the server refuses every handshake
// survives the failed attempts (up to 16.4 s), and faults of the channel take the right path.
#include "app/session/interview_texts.h"
#include "tests/support/interview_session_rig.h"
#include "tests/support/log_capture.h"
#include "tests/support/refusing_ws_server.h"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QtEndian>

using namespace tarvex;
using namespace tarvex::test;

namespace {

QByteArray numberedChunk(int i) {
    QByteArray chunk(3200, '\0');  // 0.1 s
    qToLittleEndian<qint16>(qint16(i), chunk.data());
    return chunk;
}

}  // namespace

TEST(LinkOutage, RefusedRetriesKeepTheNewest16Point4SecondsForTheFirstGoodHandshake) {
    InterviewSessionRig rig;
    RefusingServer down(RefusingServer::Mode::refuse);
    rig.env.set("TARVEX_WS_URL", down.url());
    rig.vm->setSystemAudioEnabled(false);
    await(rig.vm->togglePrimaryAction());
    ASSERT_TRUE(rig.vm->isInterviewActive());

    // 20 s of speech; every 2 s the link tries again and is refused.
    const auto refusedAndRetrying = [&] {
        return runUntil([&] { return !rig.ws->isConnected() && rig.reconnectTimer->isActive(); });
    };
    for (int i = 0; i < 200; ++i) {
        rig.vm->handleMicChunk(numberedChunk(i), "interview");
        if (i % 20 == 19) {
            ASSERT_TRUE(refusedAndRetrying()) << "after chunk " << i;
            ASSERT_TRUE(rig.reconnectTimer->fire());
        }
    }
    ASSERT_TRUE(refusedAndRetrying());
    EXPECT_GE(down.attempts, 11);
    EXPECT_LE(rig.ws->pendingAudioBytes(), TarvexWsClient::kPendingAudioCapBytes);

    // The server is back.
    rig.env.set("TARVEX_WS_URL", QString::fromUtf8(rig.peer.url()));
    ASSERT_TRUE(rig.reconnectTimer->fire());
    ASSERT_TRUE(rig.waitForFrames("audio_chunk", 163));
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    const auto audio = rig.frames("audio_chunk");
    ASSERT_EQ(audio.size(), 163u) << "16.3 s of 0.1 s chunks fit under the cap, each once";
    for (size_t k = 0; k < audio.size(); ++k) {
        const QByteArray pcm = QByteArray::fromBase64(QByteArray::fromStdString(audio[k]["data"]));
        ASSERT_EQ(qFromLittleEndian<qint16>(pcm.constData()), qint16(37 + k)) << k;
    }
    EXPECT_EQ(rig.ws->pendingAudioBytes(), 0);
}

TEST(LinkOutage, StalledHandshakeTimesOutAndRetries) {
    InterviewSessionRig rig;
    RefusingServer stalled(RefusingServer::Mode::silent);
    rig.env.set("TARVEX_WS_URL", stalled.url());
    rig.ws->setHandshakeTimeout(std::chrono::milliseconds(200));
    std::vector<QString> errors;
    rig.ws->onError = [&](const QString& e, const std::optional<QString>&) { errors.push_back(e); };
    await(rig.ws->connect());
    ASSERT_TRUE(runUntil([&] { return !rig.ws->isConnected(); }));
    EXPECT_EQ(rig.ws->lastError(), QString("receive_error=the opening handshake timed out"));
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_TRUE(rig.reconnectTimer->isActive()) << "a retry is scheduled";
}

TEST(LinkOutage, PeerDroppingTheStreamWithoutACloseFrameIsAClose) {
    InterviewSessionRig rig;
    std::vector<QString> errors;
    rig.ws->onError = [&](const QString& e, const std::optional<QString>&) { errors.push_back(e); };
    await(rig.ws->connect());
    ASSERT_TRUE(runUntil([&] { return rig.peer.last() && rig.peer.last()->socket; }));
    ASSERT_TRUE(runUntil(
        [&] { return rig.peer.last()->socket->state() == QAbstractSocket::ConnectedState; }));
    rig.sendFromServer({{"type", "transcript"}, {"text", "warm-up"}});  // the handshake is done
    QTest::qWait(50);
    rig.peer.last()->socket->abort();  // TCP reset, no close frame
    ASSERT_TRUE(runUntil([&] { return !rig.ws->isConnected(); }));
    EXPECT_EQ(rig.ws->lastError(), QString("closed"));
    EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
    EXPECT_TRUE(rig.reconnectTimer->isActive());
}

TEST(LinkOutage, AnAddressQtRefusesInsideOpenLeavesTheClientDisconnected) {
    InterviewSessionRig rig;
    // An encoded line break in the resource name: Qt refuses it from inside open().
    rig.env.set("TARVEX_WS_URL", QStringLiteral("ws://127.0.0.1:9/ws%0D%0Ax"));
    await(rig.ws->connect());
    EXPECT_FALSE(rig.ws->isConnected());
    EXPECT_EQ(rig.ws->lastError(), QString("receive_error=Invalid resource name."));
    EXPECT_TRUE(rig.reconnectTimer->isActive());
}

TEST(LinkOutage, DeeplyNestedFramesAreDroppedAndTheLinkGoesOn) {
    InterviewSessionRig rig;
    std::vector<QString> transcripts;
    rig.ws->onTranscript = [&](const QString& t) { transcripts.push_back(t); };
    LogCapture logs;
    QString nested;
    for (int i = 0; i < 100000; ++i) nested += QLatin1Char('[');
    rig.ws->handleMessage(QStringLiteral(R"({"type":"transcript","text":)") + nested);
    rig.ws->handleMessage(QStringLiteral(R"({"type":"transcript","text":"still here"})"));
    EXPECT_EQ(transcripts, std::vector<QString>{QStringLiteral("still here")});
    EXPECT_FALSE(logs.lines.filter("nested deeper").isEmpty());
}

TEST(LinkOutage, ATokenRefusedAtTheHandshakeStopsTheRetriesAndEndsTheInterview) {
    for (const QByteArray& status : {QByteArray("401 Unauthorized"), QByteArray("403 Forbidden")}) {
        SCOPED_TRACE(status.toStdString());
        InterviewSessionRig rig;
        RefusingServer refusing(RefusingServer::Mode::refuse, status);
        rig.env.set("TARVEX_WS_URL", refusing.url());
        rig.vm->setSystemAudioEnabled(false);
        int expired = 0;
        QObject::connect(rig.vm.get(), &InterviewViewModel::signInExpired, [&] { ++expired; });
        std::vector<int> refusals;
        QObject::connect(rig.ws.get(), &TarvexWsClient::signInRefused,
                         [&](int code) { refusals.push_back(code); });
        drainEvents();  // the rig's own sign-in is announced before the start
        await(rig.vm->togglePrimaryAction());
        ASSERT_TRUE(runUntil([&] { return !rig.vm->isInterviewActive(); }));
        ASSERT_TRUE(runUntil([&] { return !rig.recorder->recording && expired > 0; }));

        EXPECT_EQ(refusals, std::vector<int>{status.left(3).toInt()});
        EXPECT_EQ(rig.ws->lastError(), "auth_refused=" + QString::fromLatin1(status.left(3)));
        EXPECT_FALSE(rig.ws->wantConnected());
        EXPECT_FALSE(rig.reconnectTimer->isActive()) << "no retry is scheduled";
        EXPECT_EQ(rig.vm->statusMessage(), interview_texts::kError);
        EXPECT_EQ(rig.vm->errorMessage(), interview_texts::kSignInExpired);
        EXPECT_FALSE(rig.tokens.isSignedIn()) << "the refused token is dropped";
        EXPECT_EQ(expired, 1);
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
        EXPECT_EQ(refusing.attempts, 1);
    }
}

TEST(LinkOutage, OtherRefusedHandshakesStillRetry) {
    for (const QByteArray& status :
         {QByteArray("404 Not Found"), QByteArray("500 Internal Server Error")}) {
        SCOPED_TRACE(status.toStdString());
        InterviewSessionRig rig;
        RefusingServer refusing(RefusingServer::Mode::refuse, status);
        rig.env.set("TARVEX_WS_URL", refusing.url());
        int refusals = 0;
        QObject::connect(rig.ws.get(), &TarvexWsClient::signInRefused, [&] { ++refusals; });
        await(rig.ws->connect());
        ASSERT_TRUE(runUntil([&] { return !rig.ws->isConnected(); }));
        EXPECT_TRUE(rig.reconnectTimer->isActive());
        EXPECT_TRUE(rig.ws->lastError()->startsWith("receive_error="))
            << rig.ws->lastError()->toStdString();
        EXPECT_EQ(refusals, 0);
        EXPECT_TRUE(rig.tokens.isSignedIn());
    }
}

TEST(LinkOutage, ALinkErrorIsClearedOnceTheLinkIsBackButAServerErrorStays) {
    InterviewSessionRig rig;
    rig.vm->setSystemAudioEnabled(false);
    rig.startInterview();
    ASSERT_TRUE(rig.vm->isInterviewActive());
    ASSERT_TRUE(runUntil([&] { return rig.peer.last()->socket; }));
    rig.sendFromServer({{"type", "transcript"}, {"text", "warm-up"}});
    ASSERT_TRUE(runUntil([&] { return !rig.vm->transcriptHistory().empty(); }));

    // The server goes away uncleanly, then comes back.
    RefusingServer down(RefusingServer::Mode::refuse);
    rig.env.set("TARVEX_WS_URL", down.url());
    rig.peer.last()->socket->abort();
    ASSERT_TRUE(runUntil([&] { return rig.reconnectTimer->isActive(); }));
    ASSERT_TRUE(rig.reconnectTimer->fire());
    ASSERT_TRUE(runUntil([&] { return rig.vm->errorMessage().has_value(); }));
    ASSERT_TRUE(rig.vm->errorMessage()->startsWith(TarvexWsClient::kReceiveErrorPrefix));
    ASSERT_TRUE(runUntil([&] { return rig.reconnectTimer->isActive(); }));

    const size_t before = rig.peer.connections.size();
    rig.env.set("TARVEX_WS_URL", QString::fromUtf8(rig.peer.url()));
    ASSERT_TRUE(rig.reconnectTimer->fire());
    ASSERT_TRUE(runUntil([&] { return rig.peer.connections.size() > before; }));
    ASSERT_TRUE(runUntil([&] { return !rig.vm->errorMessage().has_value(); }))
        << rig.vm->errorMessage()->toStdString();
    EXPECT_EQ(rig.vm->statusMessage(), interview_texts::kListeningMic);

    // An error the server sends is about the work, not the link: the next reconnect keeps it.
    rig.sendFromServer({{"type", "error"}, {"error", "model overloaded"}});
    ASSERT_TRUE(runUntil([&] { return rig.vm->errorMessage().has_value(); }));
    rig.peer.last()->socket->close();
    ASSERT_TRUE(runUntil([&] { return rig.reconnectTimer->isActive(); }));
    const size_t again = rig.peer.connections.size();
    ASSERT_TRUE(rig.reconnectTimer->fire());
    ASSERT_TRUE(runUntil([&] { return rig.peer.connections.size() > again; }));
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(rig.vm->errorMessage(), QString("model overloaded"));
}
