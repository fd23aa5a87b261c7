// The tarvex-server program itself: its data folder, its account commands, serving under a low
// limit of open files, and its scripted backends for benchmarks.
#include "tests/server/server_binary.h"
#include "server/auth/account_store.h"
#include "server/auth/signing_key.h"
#include "server/auth/token_authority.h"
#include "server/auth/token_signer.h"
#include "tests/server/raw_http.h"
#include "tests/server/ws_peer.h"
#include "tests/support/await.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>
#include <csignal>

using namespace tarvex::server;
using tarvex::test::runUntil;
using ::testing::HasSubstr;

namespace {

struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

Outcome runServer(const QStringList& arguments, const QByteArray& input = {}) {
    QProcess process;
    process.start(tarvex::test::serverBinary(), arguments);
    process.write(input);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(30000)) << arguments.join(' ').toStdString();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

mode_t modeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

struct DataDirCase {
    const char* name;
    int mode;  // 0: the folder does not exist yet
    bool accepted;
    int modeAfter;
};

inline void PrintTo(const DataDirCase& c, std::ostream* os) {
    *os << c.name;
}

class DataDir : public ::testing::TestWithParam<DataDirCase> {};

}  // namespace

// --data-dir used to chmod whatever folder it was given to 0700.
TEST_P(DataDir, IsCreatedPrivateOrKeptAsItIsOrRefused) {
    const DataDirCase& c = GetParam();
    QTemporaryDir root;
    const QString dir = root.filePath("data");
    if (c.mode != 0) {
        ASSERT_TRUE(QDir().mkdir(dir));
        ASSERT_EQ(::chmod(QFile::encodeName(dir).constData(), mode_t(c.mode)), 0);
    }
    const Outcome run = runServer({"--data-dir", dir, "--create-user", "ana"}, "long enough pw\n");
    EXPECT_EQ(run.exitCode, c.accepted ? 0 : 1) << run.err.toStdString();
    EXPECT_EQ(modeOf(dir), mode_t(c.modeAfter));
    EXPECT_EQ(QFile::exists(dir + "/accounts.sqlite"), c.accepted);
    if (!c.accepted) {
        EXPECT_THAT(run.err.toStdString(), HasSubstr("written by other users"));
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, DataDir,
                         ::testing::Values(DataDirCase{"missing", 0, true, 0700},
                                           DataDirCase{"private", 0700, true, 0700},
                                           DataDirCase{"readableByOthers", 0755, true, 0755},
                                           DataDirCase{"groupReadable", 0750, true, 0750},
                                           DataDirCase{"groupWritable", 0770, false, 0770},
                                           DataDirCase{"worldWritable", 0777, false, 0777},
                                           DataDirCase{"sticky", 01777, false, 01777}),
                         [](const auto& p) { return std::string(p.param.name); });

// --revoke-tokens and --delete-user, run while tokens are out: those tokens stop counting.
TEST(ServerCommands, RevokeAndDeleteEndTheAccountsTokens) {
    QTemporaryDir root;
    const QString dir = root.filePath("data");
    ASSERT_EQ(runServer({"--data-dir", dir, "--create-user", "ana"}, "long enough pw\n").exitCode,
              0);
    const Outcome issued = runServer({"--data-dir", dir, "--issue-token", "ana"});
    ASSERT_EQ(issued.exitCode, 0) << issued.err.toStdString();
    const QString first = issued.out.trimmed();

    const TokenSigner signer(loadOrCreateSigningKey(dir));
    const AccountStore accounts(QDir(dir).filePath("accounts.sqlite"));
    const TokenAuthority authority(signer, accounts);
    EXPECT_EQ(authority.verify(first), QString("ana"));

    const Outcome revoked = runServer({"--data-dir", dir, "--revoke-tokens", "ana"});
    EXPECT_EQ(revoked.exitCode, 0) << revoked.err.toStdString();
    EXPECT_EQ(authority.verify(first), std::nullopt);
    const QString second = runServer({"--data-dir", dir, "--issue-token", "ana"}).out.trimmed();
    EXPECT_EQ(authority.verify(second), QString("ana"));

    const Outcome deleted = runServer({"--data-dir", dir, "--delete-user", "ana"});
    EXPECT_EQ(deleted.exitCode, 0) << deleted.err.toStdString();
    EXPECT_EQ(authority.verify(second), std::nullopt);
    EXPECT_EQ(signer.verify(second), QString("ana")) << "still well signed, yet refused";

    for (const char* command : {"--issue-token", "--revoke-tokens", "--delete-user"}) {
        const Outcome missing = runServer({"--data-dir", dir, command, "ana"});
        EXPECT_EQ(missing.exitCode, 1) << command;
        EXPECT_THAT(missing.err.toStdString(), HasSubstr("no such account")) << command;
    }
}

namespace {

double cpuSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return double(fields.value(11).toLongLong() + fields.value(12).toLongLong()) /
           double(::sysconf(_SC_CLK_TCK));
}

}  // namespace

// Under a 64-descriptor limit, more idle connections than descriptors made the server spin on
// accept() and then never accept again.
TEST(ServerBinary, UnderALowDescriptorLimitRefusesTheExcessAndServesAgain) {
    QTemporaryDir root;
    QProcess server;
    server.setProgram("bash");
    server.setArguments({"-c", "ulimit -n 64; exec \"$0\" --listen 127.0.0.1:0 --data-dir \"$1\"",
                         tarvex::test::serverBinary(), root.filePath("data")});
    server.start();
    ASSERT_TRUE(runUntil([&] {
        return server.canReadLine() || server.state() == QProcess::NotRunning;
    })) << server.readAllStandardError().toStdString();
    const QByteArray line = server.readLine().trimmed();
    ASSERT_TRUE(line.startsWith("listening on ")) << line.toStdString();
    const quint16 port = quint16(line.mid(line.lastIndexOf(':') + 1).toUInt());

    std::vector<std::unique_ptr<tarvex::test::RawClient>> idle;
    for (int i = 0; i < 100; ++i) idle.push_back(std::make_unique<tarvex::test::RawClient>(port));
    ASSERT_TRUE(runUntil([&] {
        return std::all_of(idle.begin(), idle.end(), [](const auto& c) {
            return c->socket.state() == QAbstractSocket::ConnectedState || c->closed();
        });
    }));
    tarvex::test::drainEvents(20);
    const int refused = int(std::count_if(idle.begin(), idle.end(), [](const auto& c) {
        const auto answer = c->waitResponse(std::chrono::milliseconds(50));
        return answer && answer->status == 503;
    }));
    EXPECT_GE(refused, 50) << "the connections beyond the cap were answered at once";

    // With them all held open, the server sleeps rather than spinning.
    const double before = cpuSeconds(server.processId());
    QThread::msleep(1000);
    EXPECT_LT(cpuSeconds(server.processId()) - before, 0.5);

    // Once the server has seen them go (a 503 until then), it serves again.
    idle.clear();
    int status = 0;
    EXPECT_TRUE(runUntil([&] {
        tarvex::test::RawClient health(port);
        health.send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n");
        const auto answer = health.waitResponse(std::chrono::seconds(2));
        status = answer ? answer->status : 0;
        return status == 200;
    })) << "the server no longer accepts: "
        << status;

    ::kill(pid_t(server.processId()), SIGTERM);
    EXPECT_TRUE(server.waitForFinished(10000));
    EXPECT_EQ(server.exitCode(), 0);
}

// The benchmark backends, asked for on the command line, answer through the real session path
// and say loudly that they are on.
TEST(ServerBinary, ScriptedBackendsTranscribeAndAnswerWithFixedText) {
    QTemporaryDir root;
    const QString dir = root.filePath("data");
    ASSERT_EQ(runServer({"--data-dir", dir, "--create-user", "ana"}, "long enough pw\n").exitCode,
              0);
    const QString token = runServer({"--data-dir", dir, "--issue-token", "ana"}).out.trimmed();
    QProcess server;
    server.start(tarvex::test::serverBinary(),
                 {"--listen", "127.0.0.1:0", "--data-dir", dir, "--scripted-backends"});
    ASSERT_TRUE(runUntil([&] {
        return server.canReadLine() || server.state() == QProcess::NotRunning;
    })) << server.readAllStandardError().toStdString();
    const QByteArray line = server.readLine().trimmed();
    ASSERT_TRUE(line.startsWith("listening on ")) << line.toStdString();
    const quint16 port = quint16(line.mid(line.lastIndexOf(':') + 1).toUInt());

    tarvex::test::WsPeer peer;
    ASSERT_TRUE(peer.open(port, "Bearer " + token.toLatin1()));
    QByteArray tone(48000, Qt::Uninitialized);  // 1.5 s, loud enough to count as speech
    auto* samples = reinterpret_cast<qint16*>(tone.data());
    for (qsizetype i = 0; i < tone.size() / 2; ++i)
        samples[i] = qint16(3000 * std::sin(2 * M_PI * 440 * double(i) / 16000.0));
    peer.socket.sendTextMessage(
        QStringLiteral(R"({"type":"audio_chunk","data":"%1","stt_mode":"interview"})")
            .arg(QString::fromLatin1(tone.toBase64())));
    peer.socket.sendTextMessage(R"({"type":"flush_transcript","stt_mode":"interview"})");
    peer.socket.sendTextMessage(
        R"({"type":"get_answer","request_id":"q1","context":[{"speaker":"interviewer","text":"Why Rust?"}]})");
    ASSERT_TRUE(runUntil([&] {
        return !peer.framesOfType("transcript").empty() && !peer.framesOfType("answer").empty();
    })) << peer.frames.join('\n').toStdString();
    EXPECT_EQ(peer.framesOfType("transcript").front().value("text", ""), "scripted transcript");
    const nlohmann::json answer = peer.framesOfType("answer").front();
    EXPECT_EQ(answer.value("question", ""), "Why Rust?");
    EXPECT_EQ(answer.value("response", ""), "scripted answer");
    EXPECT_EQ(answer.value("request_id", ""), "q1");
    EXPECT_TRUE(peer.framesOfType("error").empty()) << peer.frames.join('\n').toStdString();

    ::kill(pid_t(server.processId()), SIGTERM);
    EXPECT_TRUE(server.waitForFinished(10000));
    EXPECT_THAT(server.readAllStandardError().toStdString(), HasSubstr("SCRIPTED BACKENDS"));
}

// The program takes its ping settings from the environment: four quiet connections free the
// account's slots within the bound they give, and a fifth connection is served.
TEST(ServerBinary, QuietRealtimeConnectionsAreLetGoWithinThePingBound) {
    QTemporaryDir root;
    const QString dir = root.filePath("data");
    ASSERT_EQ(runServer({"--data-dir", dir, "--create-user", "ana"}, "long enough pw\n").exitCode,
              0);
    const QByteArray bearer =
        "Bearer " + runServer({"--data-dir", dir, "--issue-token", "ana"}).out.trimmed().toLatin1();
    QProcess server;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TARVEX_SERVER_WS_PING_INTERVAL", "0.2");
    env.insert("TARVEX_SERVER_WS_MISSED_PINGS", "2");
    server.setProcessEnvironment(env);
    server.start(tarvex::test::serverBinary(),
                 {"--listen", "127.0.0.1:0", "--data-dir", dir, "--scripted-backends"});
    ASSERT_TRUE(runUntil([&] {
        return server.canReadLine() || server.state() == QProcess::NotRunning;
    })) << server.readAllStandardError().toStdString();
    const QByteArray line = server.readLine().trimmed();
    ASSERT_TRUE(line.startsWith("listening on ")) << line.toStdString();
    const quint16 port = quint16(line.mid(line.lastIndexOf(':') + 1).toUInt());

    std::vector<std::unique_ptr<QTcpSocket>> quiet;
    for (int i = 0; i < 4; ++i) {
        quiet.push_back(tarvex::test::quietWebSocket(port, bearer));
        ASSERT_TRUE(quiet.back()) << i;
    }
    QElapsedTimer sinceQuiet;
    sinceQuiet.start();
    {
        tarvex::test::WsPeer refused;
        EXPECT_FALSE(refused.open(port, bearer)) << "the quiet ones hold every slot";
    }
    std::unique_ptr<tarvex::test::WsPeer> fifth;
    ASSERT_TRUE(runUntil(
        [&] {
            fifth = std::make_unique<tarvex::test::WsPeer>();
            return fifth->open(port, bearer);
        },
        std::chrono::seconds(5)));
    std::printf(
        "tarvex-server let four quiet sessions go; a fifth connected %lld ms after they "
        "went quiet (a ping every 200 ms, two may go unanswered)\n",
        static_cast<long long>(sinceQuiet.elapsed()));
    fifth->socket.sendTextMessage(
        R"({"type":"get_answer","request_id":"q1","context":[{"speaker":"interviewer","text":"Why?"}]})");
    EXPECT_TRUE(runUntil([&] { return !fifth->framesOfType("answer").empty(); }));

    ::kill(pid_t(server.processId()), SIGTERM);
    EXPECT_TRUE(server.waitForFinished(10000));
    EXPECT_EQ(server.exitCode(), 0);
}
