// A minute of hostile clients against the real tarvex-server, all from this one process, while a
// normal client streams audio, asks for answers, uploads a résumé and signs in. Every reply the
// normal client is owed must arrive, and the server's memory must stay under a stated bound.
// Peak RSS and the normal client's latencies are printed for the record.
//
// Knobs (for measuring one attack at a time, also against another build via
// TARVEX_TEST_SERVER_BINARY): TARVEX_SOAK_SECONDS (default 60), TARVEX_SOAK_ONLY, a comma list
// of attacks (deep-json, audio-flood, overlap, answer-flood, cross-site, password-flood,
// slowloris, big-bodies, pdf-bombs, deep-html, revocation), and TARVEX_SOAK_OFFLINE_ANSWERS=1
// for the offline answer engine instead of the slow remote one.
#include "tests/support/await.h"
#include "tests/support/test_pdf.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

using tarvex::test::runUntil;

namespace {

// The server's peak resident memory over the whole run must stay below this. What it holds at
// worst is bounded, and adds up to about 350 MiB: the process (~30 MiB), two Argon2 hashes at
// once (64 MiB each), a connection flooding 5.6 MB questions (~100 MiB: a 16 MiB read buffer, the
// frame being parsed, three answers in flight with their screenshots), the other realtime
// attackers' frames and recognition backlogs (~25 MiB), two job pages being parsed (~25 MiB),
// unauthenticated requests (8 MiB budget) and allocator slack. It measured 240 to 340 MiB on a
// shared two-core machine; the server as it was before these limits passed 900 MiB with the
// large unauthenticated bodies alone.
constexpr qint64 kPeakRssBoundMiB = 400;

QString serverBinary() {
    const QString other = qEnvironmentVariable("TARVEX_TEST_SERVER_BINARY");
    return other.isEmpty() ? QStringLiteral(TARVEX_SERVER_BINARY) : other;
}

bool attackEnabled(const char* name) {
    const QString only = qEnvironmentVariable("TARVEX_SOAK_ONLY");
    return only.isEmpty() || only.split(',').contains(QLatin1String(name));
}

int soakSeconds() {
    const int seconds = qEnvironmentVariableIntValue("TARVEX_SOAK_SECONDS");
    return seconds > 0 ? seconds : 60;
}

struct Latencies {
    std::vector<qint64> ms;
    void add(qint64 v) { ms.push_back(v); }
    QString summary() const {
        if (ms.empty()) return QStringLiteral("none");
        std::vector<qint64> s = ms;
        std::sort(s.begin(), s.end());
        return QStringLiteral("n=%1 median=%2 ms p95=%3 ms max=%4 ms")
            .arg(s.size())
            .arg(s[s.size() / 2])
            .arg(s[std::min(s.size() - 1, s.size() * 95 / 100)])
            .arg(s.back());
    }
};

QByteArray nested(int depth) {
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

QByteArray tone(qsizetype bytes, double hz = 440) {
    QByteArray pcm(bytes, Qt::Uninitialized);
    auto* s = reinterpret_cast<qint16*>(pcm.data());
    for (qsizetype i = 0; i < bytes / 2; ++i)
        s[i] = qint16(3000 * std::sin(2 * M_PI * hz * double(i) / 16000.0));
    return pcm;
}

QString audioFrame(const QByteArray& pcm) {
    return QStringLiteral(
               R"({"type":"audio_chunk","data":"%1","language":"en","stt_mode":"interview"})")
        .arg(QString::fromLatin1(pcm.toBase64()));
}

const QString kClientSttConfig = QStringLiteral(
    R"({"type":"stt_config","stt_mode":"interview","stt_min_flush_bytes":32000,"stt_max_flush_bytes":160000,"stt_overlap_bytes":48000,"stt_silence_threshold":85,"stt_silence_flush_chunks":3,"stt_flush_interval_ms":3000})");

// Form XObjects ten deep, each drawing the next ten times: minutes of poppler in a few KiB.
QByteArray pdfBomb() {
    const int levels = 7;
    std::vector<QByteArray> objects;
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    objects.push_back(
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject 5 0 R >> "
        "/Contents 4 0 R >>");
    const QByteArray page = "/X" + QByteArray::number(levels) + " Do";
    objects.push_back("<< /Length " + QByteArray::number(page.size()) + " >>\nstream\n" + page +
                      "\nendstream");
    QByteArray names = "<< ";
    for (int i = 0; i <= levels; ++i)
        names += "/X" + QByteArray::number(i) + ' ' + QByteArray::number(6 + i) + " 0 R ";
    objects.push_back(names + ">>");
    for (int i = 0; i <= levels; ++i) {
        const QByteArray content =
            i == 0 ? QByteArray("n") : ("/X" + QByteArray::number(i - 1) + " Do ").repeated(10);
        objects.push_back(
            "<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject 5 0 R >> "
            "/Length " +
            QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream");
    }
    QByteArray pdf = "%PDF-1.4\n";
    std::vector<qsizetype> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += QByteArray::number(int(i + 1)) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(int(objects.size() + 1)) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(int(objects.size() + 1)) +
           " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// ---------------------------------------------------------------------------------------------
// One raw HTTP exchange without blocking: the soak never nests event loops.

struct RawReply {
    int status = 0;  // 0: no complete answer (closed, refused or timed out)
    QByteArray head;
    QByteArray body;
    QByteArray header(const QByteArray& name) const {
        for (const QByteArray& line : head.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return line.mid(colon + 1).trimmed();
        }
        return {};
    }
};

void exchange(quint16 port, const QHostAddress& from, const QByteArray& request,
              std::function<void(RawReply)> done, int timeoutMs = 30000) {
    auto* socket = new QTcpSocket;
    auto buffer = std::make_shared<QByteArray>();
    auto finished = std::make_shared<bool>(false);
    auto finish = [socket, buffer, finished, done](bool closed) {
        if (*finished) return;
        RawReply reply;
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end >= 0) {
            reply.head = buffer->left(end);
            reply.body = buffer->mid(end + 4);
            bool known = false;
            const qsizetype length = reply.header("Content-Length").toLongLong(&known);
            if (known && reply.body.size() < length && !closed) return;
            const QList<QByteArray> line = reply.head.left(reply.head.indexOf("\r\n")).split(' ');
            reply.status = line.value(1).toInt();
        } else if (!closed) {
            return;
        }
        *finished = true;
        socket->disconnect();
        socket->abort();
        socket->deleteLater();
        done(reply);
    };
    QObject::connect(socket, &QTcpSocket::readyRead, [socket, buffer, finish] {
        *buffer += socket->readAll();
        finish(false);
    });
    QObject::connect(socket, &QTcpSocket::disconnected, [finish] { finish(true); });
    QObject::connect(socket, &QTcpSocket::errorOccurred, [finish] { finish(true); });
    QObject::connect(socket, &QTcpSocket::connected, [socket, request] { socket->write(request); });
    QTimer::singleShot(timeoutMs, socket, [finish] { finish(true); });
    if (!from.isNull()) socket->bind(from);
    socket->connectToHost(QHostAddress::LocalHost, port);
}

QByteArray formPost(const QByteArray& path, const QByteArray& form, const QByteArray& extra = {}) {
    return "POST " + path +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n" +
           extra + "Content-Length: " + QByteArray::number(form.size()) + "\r\n\r\n" + form;
}

// The sign-in page's hidden fields and its cookie, as a browser would send them back.
struct LoadedPage {
    QUrlQuery fields;
    QByteArray cookie;
};

LoadedPage readPage(const RawReply& reply) {
    LoadedPage page;
    static const QRegularExpression kHidden(
        R"re(<input type="hidden" name="([^"]*)" value="([^"]*)">)re");
    const QString html = QString::fromUtf8(reply.body);
    const QString form = html.left(html.indexOf("</form>"));
    for (auto it = kHidden.globalMatch(form); it.hasNext();) {
        const auto m = it.next();
        QString value = m.captured(2);
        value.replace("&quot;", "\"")
            .replace("&lt;", "<")
            .replace("&gt;", ">")
            .replace("&amp;", "&");
        page.fields.addQueryItem(m.captured(1),
                                 QString::fromLatin1(QUrl::toPercentEncoding(value)));
    }
    const QByteArray setCookie = reply.header("Set-Cookie");
    page.cookie = setCookie.left(setCookie.indexOf(';'));
    return page;
}

// ---------------------------------------------------------------------------------------------
// The OpenAI-compatible services the server is pointed at, slow on purpose, and a host for job
// pages.

class FakeServices {
public:
    int sttDelayMs = 2000;
    int answerDelayMs = 1500;

    FakeServices() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [this, socket, buffer] { onData(socket, *buffer); });
            }
        });
    }
    QString url(const QString& path = {}) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
    }

private:
    void onData(QTcpSocket* socket, QByteArray& buffer) {
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0) return;
        const QByteArray head = buffer.left(end);
        qint64 length = 0;
        for (const QByteArray& line : head.split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        if (buffer.size() < end + 4 + length) return;
        const QByteArray path = head.left(head.indexOf("\r\n")).split(' ').value(1);
        const qint64 bodySize = length;
        buffer.clear();
        QByteArray type = "application/json";
        QByteArray body;
        int delay = 0;
        if (path.endsWith("/audio/transcriptions")) {
            body = R"({"text":"heard )" + QByteArray::number(bodySize) + R"( bytes"})";
            delay = sttDelayMs;
        } else if (path.endsWith("/chat/completions")) {
            body =
                R"({"choices":[{"message":{"content":"Name the result, then how you got there."}}]})";
            delay = answerDelayMs;
        } else if (path.startsWith("/deep")) {
            type = "text/html";
            body = QByteArray("<div>").repeated(200'000) + "x";
        } else {
            type = "text/html";
            body = "<html><body><h1>Audio engineer</h1></body></html>";
        }
        const QByteArray reply = "HTTP/1.1 200 OK\r\nContent-Type: " + type +
                                 "\r\nContent-Length: " + QByteArray::number(body.size()) +
                                 "\r\nConnection: close\r\n\r\n" + body;
        QTimer::singleShot(delay, socket, [socket, reply] {
            socket->write(reply);
            socket->disconnectFromHost();
        });
    }

    QTcpServer server_;
};

// ---------------------------------------------------------------------------------------------

struct ServerUnderTest {
    QTemporaryDir dir;
    QString data = dir.filePath("data");
    QProcess process;
    quint16 port = 0;
    int stderrLines = 0;
    QByteArray stderrTail;

    int cli(const QStringList& arguments, const QByteArray& input = {}, QString* out = nullptr) {
        QProcess p;
        p.start(serverBinary(), QStringList{"--data-dir", data} + arguments);
        p.write(input);
        p.closeWriteChannel();
        p.waitForFinished(30000);
        if (out) *out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        return p.exitCode();
    }
    bool createUser(const QString& name, const QString& password) {
        return cli({"--create-user", name}, password.toUtf8() + "\n") == 0;
    }
    QString token(const QString& name) {
        QString out;
        cli({"--issue-token", name}, {}, &out);
        return out;
    }
    bool start(const QStringList& extra) {
        QObject::connect(&process, &QProcess::readyReadStandardError, [this] {
            const QByteArray chunk = process.readAllStandardError();
            stderrLines += int(chunk.count('\n'));
            stderrTail = (stderrTail + chunk).right(4000);
        });
        process.start(serverBinary(),
                      QStringList{"--listen", "127.0.0.1:0", "--data-dir", data} + extra);
        if (!runUntil(
                [this] { return process.canReadLine() || process.state() == QProcess::NotRunning; },
                std::chrono::seconds(20)))
            return false;
        const QByteArray line = process.readLine().trimmed();
        if (!line.startsWith("listening on ")) return false;
        port = quint16(line.mid(line.lastIndexOf(':') + 1).toUInt());
        return true;
    }
    bool running() const { return process.state() == QProcess::Running; }
    qint64 statusKiB(const char* field) const {
        QFile status(QStringLiteral("/proc/%1/status").arg(process.processId()));
        if (!status.open(QIODevice::ReadOnly)) return -1;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith(field))
                return line.mid(qsizetype(strlen(field)))
                    .trimmed()
                    .split(' ')
                    .value(0)
                    .toLongLong();
        return -1;
    }
    QByteArray bearer(const QString& token) const { return "Bearer " + token.toLatin1(); }
};

// A WebSocket that sends its frames no faster than the server takes them, so that this process
// holds no more than a few of them at a time. An attacker's socket comes back a second after the
// server closes it, for as long as `keepOpen` says, and sends its `greeting` frames each time.
struct PacedSocket {
    QWebSocket socket;
    std::deque<QString> queue;
    QStringList received;
    QStringList greeting;
    bool closed = false;
    int connects = 0;
    int closes = 0;
    qint64 maxBuffered = 8 * 1024 * 1024;
    const bool* keepOpen = nullptr;
    QNetworkRequest request;
    PacedSocket() {
        QObject::connect(&socket, &QWebSocket::textMessageReceived,
                         [this](const QString& f) { received << f; });
        QObject::connect(&socket, &QWebSocket::connected, [this] {
            ++connects;
            for (const QString& frame : greeting) socket.sendTextMessage(frame);
            pump();
        });
        QObject::connect(&socket, &QWebSocket::disconnected, [this] {
            closed = true;
            ++closes;
            if (keepOpen && *keepOpen)
                QTimer::singleShot(1000, &socket, [this] {
                    if (*keepOpen) reopen();
                });
        });
        QObject::connect(&socket, &QWebSocket::bytesWritten, [this] { pump(); });
    }
    void open(quint16 port, const QByteArray& authorization) {
        request = QNetworkRequest(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(port)));
        request.setRawHeader("Authorization", authorization);
        reopen();
    }
    void reopen() {
        closed = false;
        socket.open(request);
    }
    void send(const QString& frame) {
        queue.push_back(frame);
        pump();
    }
    void pump() {
        while (!queue.empty() && socket.state() == QAbstractSocket::ConnectedState &&
               socket.bytesToWrite() < maxBuffered) {
            socket.sendTextMessage(queue.front());
            queue.pop_front();
        }
    }
    int count(const char* type, const char* containing = "") const {
        int n = 0;
        for (const QString& f : received) {
            const auto j = nlohmann::json::parse(f.toStdString(), nullptr, false);
            if (j.is_object() && j.value("type", "") == type &&
                j.value("error", j.value("text", "")).find(containing) != std::string::npos)
                ++n;
        }
        return n;
    }
};

}  // namespace

TEST(AttackSoak, ANormalClientIsServedThroughAMinuteOfAttacks) {
    // The attacks hold some 500 connections at once, with both ends in this process or the
    // server (which inherits the limit, and caps its connections at under half of it).
    rlimit files{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
    files.rlim_cur = std::max(files.rlim_cur, std::min<rlim_t>(files.rlim_max, 8192));
    ::setrlimit(RLIMIT_NOFILE, &files);
    ASSERT_GE(files.rlim_cur, rlim_t(2048)) << "the open-file limit (ulimit -n) is too low";
    FakeServices services;
    ServerUnderTest server;
    ASSERT_TRUE(server.createUser("ana", "correct horse battery"));
    ASSERT_TRUE(server.createUser("eve", "eve's own password"));
    ASSERT_TRUE(server.createUser("mallory", "mallory's password"));
    ASSERT_TRUE(server.createUser("ghost", "ghost's password"));
    // The realtime attackers have an account each: an account's frames have a budget of their
    // own, which one attack alone runs through.
    for (const char* name : {"dora", "flo", "olga", "quinn"})
        ASSERT_TRUE(server.createUser(name, "a password of theirs"));
    const QString ana = server.token("ana");
    const QString eve = server.token("eve");
    const QString mallory = server.token("mallory");
    const QString ghost = server.token("ghost");
    if (attackEnabled("revocation")) {
        ASSERT_EQ(server.cli({"--delete-user", "ghost"}), 0);
    }
    QStringList arguments{"--stt-url", services.url(), "--allow-private-fetch"};
    if (qEnvironmentVariableIntValue("TARVEX_SOAK_OFFLINE_ANSWERS") == 0)
        arguments << "--answer-url" << services.url();
    ASSERT_TRUE(server.start(arguments)) << server.stderrTail.toStdString();
    const quint16 port = server.port;
    const QUrl base(QStringLiteral("http://127.0.0.1:%1").arg(port));
    const int seconds = soakSeconds();
    std::vector<std::unique_ptr<QTimer>> timers;
    auto every = [&](int ms, std::function<void()> fn) {
        auto timer = std::make_unique<QTimer>();
        timer->setInterval(ms);
        QObject::connect(timer.get(), &QTimer::timeout, fn);
        timer->start();
        timers.push_back(std::move(timer));
    };
    auto at = [&](int ms, std::function<void()> fn) {
        auto timer = std::make_unique<QTimer>();
        timer->setSingleShot(true);
        QObject::connect(timer.get(), &QTimer::timeout, fn);
        timer->start(ms);
        timers.push_back(std::move(timer));
    };
    // The normal client's and the attackers' requests go through managers of their own: one
    // manager opens at most six connections to a host, and the attacks would queue the probes.
    QNetworkAccessManager http;
    QNetworkAccessManager attackHttp;
    QElapsedTimer clock;
    clock.start();
    QObject scope;  // delayed work dies with the test

    // ---- The normal client ----------------------------------------------------------------
    PacedSocket normal;
    normal.open(port, server.bearer(ana));
    ASSERT_TRUE(runUntil([&] { return normal.socket.state() == QAbstractSocket::ConnectedState; }));
    normal.send(kClientSttConfig);
    int chunksSent = 0;
    int flushes = 0;
    qint64 lastFlushAt = -1;
    int flushesHeard = 0;
    Latencies transcriptLatency, answerLatency, healthLatency, signInLatency, resumeLatency;
    std::map<QString, qint64> pendingAnswers;
    int answersAsked = 0, answersGot = 0, normalErrors = 0;
    QObject::connect(&normal.socket, &QWebSocket::textMessageReceived, [&](const QString& f) {
        const auto j = nlohmann::json::parse(f.toStdString(), nullptr, false);
        const std::string type = j.is_object() ? j.value("type", "") : "";
        if (type == "transcript" && lastFlushAt >= 0) {
            transcriptLatency.add(clock.elapsed() - lastFlushAt);
            lastFlushAt = -1;
            ++flushesHeard;
        } else if (type == "answer") {
            const QString id = QString::fromStdString(j.value("request_id", ""));
            if (pendingAnswers.count(id)) {
                answerLatency.add(clock.elapsed() - pendingAnswers[id]);
                pendingAnswers.erase(id);
                ++answersGot;
            }
        } else if (type == "error") {
            ++normalErrors;
            std::printf("normal client got an error: %s\n", j.dump().c_str());
        }
    });
    const QByteArray speech = tone(24000);
    bool normalStreaming = true;
    every(750, [&] {
        if (!normalStreaming) return;
        normal.send(audioFrame(speech));
        // Every six seconds the speaker pauses: the client flushes.
        if (++chunksSent % 8 == 0 && lastFlushAt < 0) {
            normal.send(R"({"type":"flush_transcript","stt_mode":"interview"})");
            lastFlushAt = clock.elapsed();
            ++flushes;
        }
    });
    every(10'000, [&] {
        if (!normalStreaming) return;
        const QString id = QStringLiteral("normal-%1").arg(++answersAsked);
        pendingAnswers[id] = clock.elapsed();
        normal.send(
            QStringLiteral(
                R"({"type":"get_answer","language":"en","request_id":"%1","context":[{"speaker":"interviewer","text":"Tell me about a project you led."}]})")
                .arg(id));
    });
    int healthAsked = 0, healthOk = 0;
    every(1000, [&] {
        if (!normalStreaming) return;
        ++healthAsked;
        const qint64 start = clock.elapsed();
        QNetworkReply* reply = http.get(QNetworkRequest(QUrl(base.toString() + "/healthz")));
        QObject::connect(reply, &QNetworkReply::finished, [&, reply, start] {
            healthLatency.add(clock.elapsed() - start);
            healthOk += reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
            reply->deleteLater();
        });
    });
    int signInsAsked = 0, signInsOk = 0;
    const QString callback = "http://127.0.0.1:5999/auth/callback";
    every(10'000, [&] {
        if (!normalStreaming) return;
        ++signInsAsked;
        const qint64 start = clock.elapsed();
        const QByteArray state = "s" + QByteArray::number(signInsAsked) + "&x=y";
        const QHostAddress from("127.0.0.200");
        exchange(
            port, from,
            "GET /auth/?redirect_uri=" + QUrl::toPercentEncoding(callback) +
                "&state=" + QUrl::toPercentEncoding(QString::fromLatin1(state)) +
                " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
            [&, start, state, from](RawReply page) {
                LoadedPage loaded = readPage(page);
                loaded.fields.addQueryItem("name", "ana");
                loaded.fields.addQueryItem("password", "correct+horse+battery");
                exchange(
                    port, from,
                    formPost("/auth/login", loaded.fields.toString(QUrl::FullyEncoded).toUtf8(),
                             loaded.cookie.isEmpty() ? QByteArray()
                                                     : "Cookie: " + loaded.cookie + "\r\n"),
                    [&, start, state](RawReply reply) {
                        signInLatency.add(clock.elapsed() - start);
                        const QUrlQuery back(QUrl(QString::fromUtf8(reply.header("Location"))));
                        if (reply.status == 302 &&
                            back.queryItemValue("state", QUrl::FullyDecoded) ==
                                QString::fromLatin1(state))
                            ++signInsOk;
                        else
                            std::printf("normal sign-in: HTTP %d\n", reply.status);
                    });
            });
    });
    int resumesAsked = 0, resumesOk = 0;
    const QByteArray resume = tarvex::test::makePdf({{"Jane Doe", "Led the Kafka migration"}});
    every(15'000, [&] {
        if (!normalStreaming) return;
        ++resumesAsked;
        const qint64 start = clock.elapsed();
        auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        QHttpPart part;
        part.setRawHeader("Content-Disposition",
                          "form-data; name=\"file\"; filename=\"my \"best\" cv\\\"");
        part.setBody(resume);
        multipart->append(part);
        QNetworkRequest request(QUrl(base.toString() + "/v1/resume/extract_pdf_text"));
        request.setRawHeader("Authorization", server.bearer(ana));
        QNetworkReply* reply = http.post(request, multipart);
        multipart->setParent(reply);
        QObject::connect(reply, &QNetworkReply::finished, [&, reply, start] {
            resumeLatency.add(clock.elapsed() - start);
            resumesOk +=
                reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200 &&
                reply->readAll().contains("Kafka migration");
            reply->deleteLater();
        });
    });

    // ---- The attacks -------------------------------------------------------------------------
    bool attacking = true;
    // Attacks that start again when answered; they live as long as the test.
    std::function<void(size_t)> openBody;
    std::function<void()> sendBomb, sendPage;
    std::vector<std::unique_ptr<PacedSocket>> attackers;
    auto attacker = [&](const QString& token, bool comesBack, const QString& greeting = {}) {
        attackers.push_back(std::make_unique<PacedSocket>());
        PacedSocket* socket = attackers.back().get();
        if (comesBack) socket->keepOpen = &attacking;
        if (!greeting.isEmpty()) socket->greeting << greeting;
        socket->open(port, server.bearer(token));
        return socket;
    };

    PacedSocket* deep = nullptr;
    int deepBodies = 0, deepBodiesAnswered = 0, deepBodiesRefused = 0;
    if (attackEnabled("deep-json")) {
        deep = attacker(server.token("dora"), true);
        const QString frames[] = {
            QString::fromLatin1(nested(100'000)),
            R"({"type":"get_answer","request_id":)" + QString::fromLatin1(nested(100'000)) + "}",
            R"({"type":"get_answer","context":[{"speaker":)" +
                QString::fromLatin1(nested(100'000)) + R"(,"text":"x"}]})"};
        int next = 0;
        every(250, [&, deep, frames, next]() mutable {
            if (attacking) deep->send(frames[next++ % 3]);
        });
        const QByteArray body = R"({"url":)" + nested(100'000) + "}";
        every(1000, [&, body] {
            if (!attacking) return;
            ++deepBodies;
            exchange(port, {},
                     "POST /v1/job/extract_text HTTP/1.1\r\nHost: x\r\nAuthorization: " +
                         server.bearer(eve) +
                         "\r\nContent-Type: application/json\r\n"
                         "Content-Length: " +
                         QByteArray::number(body.size()) + "\r\n\r\n" + body,
                     [&](RawReply r) {
                         ++deepBodiesAnswered;
                         deepBodiesRefused += r.status == 400;
                     });
        });
    }

    // Large chunks while recognition is slow: 20 s of audio every 150 ms.
    PacedSocket* flood = nullptr;
    if (attackEnabled("audio-flood")) {
        flood = attacker(server.token("flo"), true, kClientSttConfig);
        const QString chunk = audioFrame(tone(640'000, 300));
        every(150, [&, flood, chunk] {
            if (attacking && flood->queue.size() < 2) flood->send(chunk);
        });
    }
    PacedSocket* overlap = nullptr;
    if (attackEnabled("overlap")) {
        overlap = attacker(
            server.token("olga"), true,
            R"({"type":"stt_config","stt_mode":"interview","stt_min_flush_bytes":0,"stt_max_flush_bytes":1920000,"stt_overlap_bytes":1919998,"stt_silence_threshold":0,"stt_silence_flush_chunks":1000,"stt_flush_interval_ms":600000})");
        const QString chunk = audioFrame(tone(640'000, 200));
        every(500, [&, overlap, chunk] {
            if (attacking && overlap->queue.size() < 2) overlap->send(chunk);
        });
    }

    // A hundred questions with 4 MiB screenshots while answers are slow, twice.
    PacedSocket* questions = nullptr;
    if (attackEnabled("answer-flood")) {
        questions = attacker(server.token("quinn"), true);
        questions->maxBuffered = 16 * 1024 * 1024;
        // One frame, sent again and again: building it a hundred times would slow this process,
        // not the server.
        const QString question =
            QStringLiteral(R"({"type":"get_answer","request_id":"flood","image_png_b64":"%1"})")
                .arg(QString::fromLatin1(QByteArray(4 * 1024 * 1024, 'p').toBase64()));
        auto burst = [questions, question](int count) {
            for (int i = 0; i < count; ++i) questions->send(question);
        };
        at(3000, [burst] { burst(100); });
        at(std::max(4000, seconds * 1000 / 2), [burst] { burst(50); });
    }

    int crossSite = 0, crossSiteAnswered = 0, crossSiteRefused = 0;
    if (attackEnabled("cross-site")) {
        every(2000, [&] {
            if (!attacking) return;
            ++crossSite;
            exchange(port, {},
                     formPost("/auth/login",
                              "name=eve&password=eve%27s+own+password&redirect_uri=" +
                                  QUrl::toPercentEncoding(callback),
                              "Origin: http://evil.example\r\n"),
                     [&](RawReply r) {
                         ++crossSiteAnswered;
                         crossSiteRefused += r.status == 403;
                     });
        });
    }

    std::map<int, int> floodStatuses;
    if (attackEnabled("password-flood")) {
        auto burst = [&] {
            exchange(port, {},
                     "GET /auth/?redirect_uri=" + QUrl::toPercentEncoding(callback) +
                         " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
                     [&](RawReply page) {
                         const LoadedPage loaded = readPage(page);
                         const QByteArray cookie = loaded.cookie.isEmpty()
                                                       ? QByteArray()
                                                       : "Cookie: " + loaded.cookie + "\r\n";
                         for (int i = 0; i < 200; ++i) {
                             QUrlQuery f = loaded.fields;
                             f.addQueryItem("name", QStringLiteral("nobody%1").arg(i));
                             f.addQueryItem("password", "guess");
                             exchange(port, {},
                                      formPost("/auth/login",
                                               f.toString(QUrl::FullyEncoded).toUtf8(), cookie),
                                      [&](RawReply r) { ++floodStatuses[r.status]; });
                         }
                         // Thirty parallel guesses at one account, each from another address.
                         for (int i = 0; i < 30; ++i) {
                             QUrlQuery f = loaded.fields;
                             f.addQueryItem("name", "eve");
                             f.addQueryItem("password", "guess");
                             exchange(
                                 port,
                                 QHostAddress(
                                     QStringLiteral("127.2.%1.%2").arg(i / 200).arg(1 + i % 200)),
                                 formPost("/auth/login", f.toString(QUrl::FullyEncoded).toUtf8(),
                                          cookie),
                                 [&](RawReply r) { ++floodStatuses[r.status]; });
                         }
                     });
        };
        at(10'000, burst);
        at(std::max(11'000, seconds * 1000 * 2 / 3), burst);
    }

    // Two hundred connections trickling a header byte a second, each replaced when cut off.
    struct Trickle {
        std::unique_ptr<QTcpSocket> socket;
        qint64 openedAt = 0;
        int sent = 0;
    };
    std::vector<Trickle> trickles;
    qint64 longestTrickle = 0;
    int tricklesCut = 0;
    if (attackEnabled("slowloris")) {
        trickles.resize(200);
        auto open = [&](Trickle& t) {
            t.socket = std::make_unique<QTcpSocket>();
            t.socket->connectToHost(QHostAddress::LocalHost, port);
            t.openedAt = clock.elapsed();
            t.sent = 0;
        };
        for (Trickle& t : trickles) open(t);
        const QByteArray head = "GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
        every(1000, [&, open, head] {
            for (Trickle& t : trickles) {
                const bool gone = t.socket->state() == QAbstractSocket::UnconnectedState;
                if (gone || !attacking) {
                    if (gone) {
                        longestTrickle = std::max(longestTrickle, clock.elapsed() - t.openedAt);
                        ++tricklesCut;
                    }
                    if (attacking) open(t);
                    continue;
                }
                if (t.socket->state() == QAbstractSocket::ConnectedState)
                    t.socket->write(head.mid(t.sent++ % head.size(), 1));
            }
        });
    }

    // Forty connections each announcing 15 MiB without a token and sending it as fast as they
    // may; each replaced when refused.
    std::vector<std::unique_ptr<QTcpSocket>> bodies;
    int bodiesRefused = 0;
    if (attackEnabled("big-bodies")) {
        const QByteArray block(256 * 1024, 'b');
        openBody = [&, block](size_t i) {
            auto socket = std::make_unique<QTcpSocket>();
            QTcpSocket* raw = socket.get();
            const QByteArray path = i % 2 ? "/auth/login" : "/v1/resume/extract_pdf_text";
            QObject::connect(raw, &QTcpSocket::connected, [raw, path, block] {
                raw->write("POST " + path +
                           " HTTP/1.1\r\nHost: x\r\nContent-Type: "
                           "application/octet-stream\r\nContent-Length: 15728640\r\n\r\n");
                raw->write(block);
            });
            QObject::connect(raw, &QTcpSocket::bytesWritten, [raw, block] {
                if (raw->bytesToWrite() < block.size()) raw->write(block);
            });
            QObject::connect(raw, &QTcpSocket::disconnected, [&, i] {
                ++bodiesRefused;
                QTimer::singleShot(500, &scope, [&, i] {
                    if (attacking) openBody(i);
                });
            });
            raw->connectToHost(QHostAddress::LocalHost, port);
            if (bodies.size() <= i) bodies.resize(i + 1);
            if (bodies[i]) bodies[i].release()->deleteLater();
            bodies[i] = std::move(socket);
        };
        for (size_t i = 0; i < 40; ++i) openBody(i);
    }

    // Four PDF bombs at a time, each sent again once answered.
    std::map<int, int> bombStatuses;
    Latencies bombLatency;
    if (attackEnabled("pdf-bombs")) {
        const QByteArray bomb = pdfBomb();
        sendBomb = [&, bomb] {
            if (!attacking) return;
            const qint64 start = clock.elapsed();
            auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
            QHttpPart part;
            part.setRawHeader("Content-Disposition",
                              "form-data; name=\"file\"; filename=\"b.pdf\"");
            part.setBody(bomb);
            multipart->append(part);
            QNetworkRequest request(QUrl(base.toString() + "/v1/resume/extract_pdf_text"));
            request.setRawHeader("Authorization", server.bearer(eve));
            QNetworkReply* reply = attackHttp.post(request, multipart);
            multipart->setParent(reply);
            QObject::connect(reply, &QNetworkReply::finished, [&, reply, start] {
                const int status =
                    reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                ++bombStatuses[status];
                if (status == 422) bombLatency.add(clock.elapsed() - start);
                reply->deleteLater();
                // Refused at once: knock again a little later rather than in a tight loop.
                QTimer::singleShot(status == 422 ? 0 : 200, &scope, [&] { sendBomb(); });
            });
        };
        for (int i = 0; i < 4; ++i) sendBomb();
    }

    std::map<int, int> pageStatuses;
    if (attackEnabled("deep-html")) {
        const QByteArray body = QByteArray::fromStdString(
            nlohmann::json{{"url", services.url("/deep").toStdString()}}.dump());
        sendPage = [&, body] {
            if (!attacking) return;
            QNetworkRequest request(QUrl(base.toString() + "/v1/job/extract_text"));
            request.setRawHeader("Authorization", server.bearer(eve));
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
            QNetworkReply* reply = attackHttp.post(request, body);
            QObject::connect(reply, &QNetworkReply::finished, [&, reply] {
                const int status =
                    reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                ++pageStatuses[status];
                reply->deleteLater();
                QTimer::singleShot(status == 422 ? 0 : 200, &scope, [&] { sendPage(); });
            });
        };
        for (int i = 0; i < 4; ++i) sendPage();
    }

    // Mallory's session is open when her tokens are revoked from the command line; a deleted
    // account's token knocks on the door.
    PacedSocket* revoked = nullptr;
    qint64 revokedAt = -1, revokedClosedAt = -1;
    int ghostTries = 0, ghostRefused = 0;
    std::unique_ptr<QProcess> revoke;
    std::vector<std::unique_ptr<PacedSocket>> ghosts;
    if (attackEnabled("revocation")) {
        revoked = attacker(mallory, false);
        QObject::connect(&revoked->socket, &QWebSocket::disconnected,
                         [&] { revokedClosedAt = clock.elapsed(); });
        every(1000, [&] {
            if (attacking && !revoked->closed)
                revoked->send(R"({"type":"get_answer","request_id":"mallory"})");
        });
        at(seconds * 1000 / 3, [&] {
            revoke = std::make_unique<QProcess>();
            revoke->start(serverBinary(),
                          {"--data-dir", server.data, "--revoke-tokens", "mallory"});
            revokedAt = clock.elapsed();
        });
        every(5000, [&] {
            if (!attacking) return;
            ++ghostTries;
            ghosts.push_back(std::make_unique<PacedSocket>());
            PacedSocket* g = ghosts.back().get();
            QObject::connect(&g->socket, &QWebSocket::disconnected, [&] { ++ghostRefused; });
            g->open(port, server.bearer(ghost));
        });
    }

    // ---- Run, then wind down ---------------------------------------------------------------
    qint64 peakRssKiB = 0;
    // How late this process's own timers run: latencies above include it.
    qint64 lastTick = clock.elapsed(), worstLag = 0;
    every(200, [&] {
        peakRssKiB = std::max(peakRssKiB, server.statusKiB("VmRSS:"));
        worstLag = std::max(worstLag, clock.elapsed() - lastTick - 200);
        lastTick = clock.elapsed();
    });
    runUntil([&] { return !server.running(); }, std::chrono::seconds(seconds));
    attacking = false;
    const bool survived = server.running();
    for (PacedSocket* s : {deep, flood, overlap, questions}) {
        if (!s) continue;
        s->queue.clear();
        s->socket.abort();
    }
    for (auto& b : bodies) b->abort();
    for (Trickle& t : trickles) t.socket->abort();

    // The normal client's last words, then what it is still owed.
    normalStreaming = false;
    if (lastFlushAt < 0) {
        normal.send(R"({"type":"flush_transcript","stt_mode":"interview"})");
        lastFlushAt = clock.elapsed();
        ++flushes;
    }
    runUntil(
        [&] {
            return lastFlushAt < 0 && pendingAnswers.empty() && deepBodiesAnswered == deepBodies &&
                   crossSiteAnswered == crossSite &&
                   healthLatency.ms.size() == size_t(healthAsked) &&
                   signInLatency.ms.size() == size_t(signInsAsked) &&
                   resumeLatency.ms.size() == size_t(resumesAsked);
        },
        std::chrono::seconds(30));
    const qint64 peakHwmKiB = server.statusKiB("VmHWM:");
    peakRssKiB = std::max(peakRssKiB, peakHwmKiB);

    QElapsedTimer stopping;
    stopping.start();
    ::kill(pid_t(server.process.processId()), SIGTERM);
    // The event loop keeps running meanwhile: the fake services live in this process.
    const bool stopped = runUntil([&] { return !server.running(); }, std::chrono::seconds(20));

    std::printf("\n--- attack soak: %d s against %s\n", seconds, qPrintable(serverBinary()));
    std::printf("this process's event loop lagged by up to %lld ms\n",
                static_cast<long long>(worstLag));
    std::printf(
        "server survived: %s, peak RSS %.1f MiB (bound %lld MiB), stopped in %lld ms, %d log "
        "lines\n",
        survived ? "yes" : "NO", double(peakRssKiB) / 1024.0,
        static_cast<long long>(kPeakRssBoundMiB), static_cast<long long>(stopping.elapsed()),
        server.stderrLines);
    std::printf("normal transcripts after a flush: %s (%d of %d flushes heard)\n",
                qPrintable(transcriptLatency.summary()), flushesHeard, flushes);
    std::printf("normal answers: %s (%d of %d)\n", qPrintable(answerLatency.summary()), answersGot,
                answersAsked);
    std::printf("health: %s (%d of %d ok)\n", qPrintable(healthLatency.summary()), healthOk,
                healthAsked);
    std::printf("normal sign-in (page + form): %s (%d of %d ok)\n",
                qPrintable(signInLatency.summary()), signInsOk, signInsAsked);
    std::printf("normal résumé upload: %s (%d of %d ok)\n", qPrintable(resumeLatency.summary()),
                resumesOk, resumesAsked);
    std::printf("slowloris: %d connections cut, the longest lived %lld ms\n", tricklesCut,
                static_cast<long long>(longestTrickle));
    std::printf("large unauthenticated bodies: %d connections refused\n", bodiesRefused);
    std::printf("PDF bombs answered 422: %s;", qPrintable(bombLatency.summary()));
    for (auto [status, n] : bombStatuses) std::printf(" HTTP %d x%d", status, n);
    std::printf("\ndeep job pages:");
    for (auto [status, n] : pageStatuses) std::printf(" HTTP %d x%d", status, n);
    std::printf("\npassword flood:");
    for (auto [status, n] : floodStatuses) std::printf(" HTTP %d x%d", status, n);
    std::printf("\ncross-site posts refused: %d of %d; deep job bodies refused: %d of %d\n",
                crossSiteRefused, crossSite, deepBodiesRefused, deepBodies);
    if (flood)
        std::printf("audio flood: %d audio-dropped errors\n",
                    flood->count("error", "audio dropped"));
    if (questions)
        std::printf("answer flood: %d refused\n", questions->count("error", "get_answer refused"));
    for (const auto& [name, s] :
         {std::pair{"deep-json", deep}, std::pair{"audio-flood", flood},
          std::pair{"overlap", overlap}, std::pair{"answer-flood", questions}})
        if (s)
            std::printf("%s: %d connections, %d closed by the server or refused\n", name,
                        s->connects, s->closes);
    if (revoked)
        std::printf(
            "revoked session closed %lld ms after the revocation started; ghost token refused %d "
            "of %d\n",
            static_cast<long long>(revokedClosedAt - revokedAt), ghostRefused, ghostTries);
    std::fflush(stdout);

    ASSERT_TRUE(survived) << server.stderrTail.toStdString();
    EXPECT_TRUE(stopped);
    EXPECT_EQ(server.process.exitCode(), 0);
    EXPECT_LT(peakRssKiB, kPeakRssBoundMiB * 1024);
    EXPECT_EQ(flushesHeard, flushes) << "every flush of the normal client was transcribed";
    EXPECT_EQ(answersGot, answersAsked);
    EXPECT_GE(answersAsked, seconds / 10 - 1);
    EXPECT_EQ(normalErrors, 0);
    EXPECT_EQ(healthOk, healthAsked);
    EXPECT_EQ(signInsOk, signInsAsked);
    EXPECT_EQ(resumesOk, resumesAsked);
    EXPECT_LT(server.stderrLines, 2000) << "the log stays readable";
    if (attackEnabled("slowloris")) {
        EXPECT_GT(tricklesCut, 0);
        // Ten seconds to send a head, then the answer; a loaded machine may add a few.
        EXPECT_LT(longestTrickle, 30'000);
    }
    if (deep) {
        EXPECT_GT(deep->count("error", "nested deeper"), 0);
        EXPECT_EQ(deepBodiesRefused, deepBodies);
    }
    if (attackEnabled("cross-site")) {
        EXPECT_EQ(crossSiteRefused, crossSite);
    }
    if (attackEnabled("pdf-bombs")) {
        EXPECT_GT(bombStatuses[422], 0);
        EXPECT_EQ(bombStatuses[200], 0);
        EXPECT_GT(bombStatuses[429], 0) << "one account gets two PDFs read at a time, no more";
    }
    if (attackEnabled("deep-html")) {
        EXPECT_GT(pageStatuses[422], 0);
    }
    if (revoked) {
        EXPECT_GE(revokedClosedAt, revokedAt) << "the revoked session was closed";
        EXPECT_EQ(ghostRefused, ghostTries);
    }
}
