// Several clients stream speech in real time (0.75 s chunks every 0.75 s) to one server with the
// offline recogniser. Every connection must get its transcripts and its answers; the per-connection
// real-time factor and backlog are printed for the record, not asserted.
#include "app/server_link/tarvex_ws_client.h"
#include "server/answers/answer_backend.h"
#include "server/auth/token_signer.h"
#include "server/http/assistant_server.h"
#include "server/speech/pocketsphinx_recognizer.h"
#include "tests/support/await.h"
#include "tests/support/speech_fixture.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QWebSocket>

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>

using namespace tarvex::server;
using tarvex::test::runUntil;

namespace {

constexpr int kChunkBytes = 24000;  // 0.75 s
constexpr int kChunkMs = 750;

// Times each recognition and files it under the connection that asked: every test connection
// names itself in "stt_model", which the offline recogniser ignores.
class TimingRecognizer final : public SpeechRecognizer {
public:
    struct Stats {
        double decodeSeconds = 0;
        double audioSeconds = 0;
        int segments = 0;
    };

    QString recognize(const QByteArray& pcm, const QString& model) override {
        inFlight_++;
        lastStart_.store(clock_.elapsed());
        QElapsedTimer timer;
        timer.start();
        QString text;
        try {
            text = inner_.recognize(pcm, QString());
        } catch (...) {
            inFlight_--;
            throw;
        }
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        {
            std::lock_guard lock(mutex_);
            Stats& s = stats_[model];
            s.decodeSeconds += seconds;
            s.audioSeconds += double(pcm.size()) / 32000.0;
            s.segments++;
        }
        inFlight_--;
        return text;
    }

    // Nothing running and nothing started for `quietMs`.
    bool idleFor(qint64 quietMs) const {
        return inFlight_ == 0 && clock_.elapsed() - lastStart_.load() >= quietMs;
    }
    std::map<QString, Stats> stats() const {
        std::lock_guard lock(mutex_);
        return stats_;
    }

private:
    PocketsphinxRecognizer inner_{PocketsphinxRecognizer::defaultModel(),
                                  std::max(1, QThread::idealThreadCount())};
    QElapsedTimer clock_ = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    std::atomic<int> inFlight_{0};
    std::atomic<qint64> lastStart_{0};
    mutable std::mutex mutex_;
    std::map<QString, Stats> stats_;
};

struct Stream {
    QString name;
    QWebSocket socket;
    QByteArray audio;
    qsizetype sent = 0;
    QTimer pace;
    QStringList transcripts;
    int answers = 0;
    int errors = 0;
    QElapsedTimer sinceFlush;
    qint64 lastTranscriptAfterFlushMs = -1;
};

}  // namespace

TEST(RealtimeLoad, EightRealTimeStreamsAllGetTranscriptsAndAnswers) {
    if (!tarvex::test::haveSpeechSynthesis()) GTEST_SKIP() << "needs espeak-ng and sox";
    const int connections = qEnvironmentVariableIntValue("TARVEX_LOAD_CONNECTIONS") > 0
                                ? qEnvironmentVariableIntValue("TARVEX_LOAD_CONNECTIONS")
                                : 8;
    QTemporaryDir dir;
    const QStringList sentences = {
        QStringLiteral("Tell me about a project where you improved the performance of a service."),
        QStringLiteral("Why do you want to work for our company?"),
        QStringLiteral("Describe a time you disagreed with your manager."),
        QStringLiteral("What is the difference between a process and a thread?"),
    };
    std::vector<QByteArray> speech;
    for (int i = 0; i < sentences.size(); ++i)
        speech.push_back(
            tarvex::test::synthesizeSpeech(sentences[i], dir.filePath(QString::number(i))));
    const QByteArray pause(32000, '\0');

    TokenSigner signer(QByteArray(32, 'k'));
    auto recognizer = std::make_shared<TimingRecognizer>();
    QThreadPool recognition;
    recognition.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
    QThreadPool answers;
    answers.setMaxThreadCount(4);
    SessionServices services;
    services.recognizer = recognizer;
    services.answers = std::make_shared<HintAnswerBackend>();
    services.workers = &recognition;
    services.answerWorkers = &answers;
    AssistantServer server([&](const QString& t) { return signer.verify(t); }, services);
    const quint16 port = server.listen(QHostAddress::LocalHost, 0);
    ASSERT_NE(port, 0);

    std::vector<std::unique_ptr<Stream>> streams;
    for (int i = 0; i < connections; ++i) {
        auto s = std::make_unique<Stream>();
        s->name = QStringLiteral("load-%1").arg(i);
        // Each connection speaks two of the questions, starting at a different one.
        for (int k = 0; k < 2; ++k) s->audio += speech[size_t((i + k) % speech.size())] + pause;
        Stream* raw = s.get();
        QObject::connect(
            &raw->socket, &QWebSocket::textMessageReceived, [raw](const QString& frame) {
                const auto j = nlohmann::json::parse(frame.toStdString(), nullptr, false);
                const std::string type = j.is_object() ? j.value("type", "") : "";
                if (type == "transcript") {
                    raw->transcripts << QString::fromStdString(j.value("text", ""));
                    if (raw->sinceFlush.isValid())
                        raw->lastTranscriptAfterFlushMs = raw->sinceFlush.elapsed();
                } else if (type == "answer") {
                    raw->answers++;
                } else if (type == "error") {
                    raw->errors++;
                }
            });
        QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(port)));
        // One user each: an account has only a few realtime connections.
        request.setRawHeader("Authorization", "Bearer " + signer.issue(s->name).toLatin1());
        raw->socket.open(request);
        streams.push_back(std::move(s));
    }
    ASSERT_TRUE(runUntil([&] {
        return std::all_of(streams.begin(), streams.end(), [](const auto& s) {
            return s->socket.state() == QAbstractSocket::ConnectedState;
        });
    }));
    EXPECT_EQ(server.sessionCount(), connections);

    const QString config = QStringLiteral(
        R"({"type":"stt_config","stt_mode":"interview","stt_min_flush_bytes":32000,"stt_max_flush_bytes":160000,"stt_overlap_bytes":48000,"stt_silence_threshold":85,"stt_silence_flush_chunks":3,"stt_flush_interval_ms":3000})");
    for (size_t i = 0; i < streams.size(); ++i) {
        Stream* s = streams[i].get();
        s->socket.sendTextMessage(config);
        s->pace.setInterval(kChunkMs);
        s->pace.setTimerType(Qt::PreciseTimer);
        QObject::connect(&s->pace, &QTimer::timeout, [s] {
            if (s->sent >= s->audio.size()) {
                s->pace.stop();
                s->socket.sendTextMessage(R"({"type":"flush_transcript","stt_mode":"interview"})");
                s->sinceFlush.start();
                return;
            }
            const QByteArray chunk = s->audio.mid(s->sent, kChunkBytes);
            s->sent += chunk.size();
            s->socket.sendTextMessage(tarvex::TarvexWsClient::audioChunkFrame(
                QString::fromLatin1(chunk.toBase64()), "en", "interview", "", "", s->name));
            // Half way through, the user asks for an answer while the audio keeps flowing.
            if (s->sent >= s->audio.size() / 2 && s->sent - chunk.size() < s->audio.size() / 2)
                s->socket.sendTextMessage(
                    QStringLiteral(
                        R"({"type":"get_answer","language":"en","request_id":"%1","context":[{"speaker":"interviewer","text":"Why do you want to work here?"}]})")
                        .arg(s->name));
        });
        // Spread the connections over one chunk period, as independent clients would be.
        QTimer::singleShot(int(i) * kChunkMs / connections, &s->pace, [s] { s->pace.start(); });
    }

    const bool allFlushed = runUntil(
        [&] {
            return std::all_of(streams.begin(), streams.end(),
                               [](const auto& s) { return s->sinceFlush.isValid(); });
        },
        std::chrono::seconds(60));
    ASSERT_TRUE(allFlushed);
    // The backlog drains; a bound keeps the test finite on a slow machine.
    const bool drained =
        runUntil([&] { return recognizer->idleFor(2000); }, std::chrono::seconds(150));
    EXPECT_TRUE(drained) << "recognition still busy 150 s after the last chunk";

    const double audioSeconds = double(streams[0]->audio.size()) / 32000.0;
    const auto stats = recognizer->stats();
    std::printf("%d connections, %.1f s of speech each, %d recognition threads\n", connections,
                audioSeconds, recognition.maxThreadCount());
    std::printf("%-8s %8s %9s %8s %11s %10s\n", "conn", "segments", "decode s", "RTF", "backlog s",
                "transcripts");
    for (const auto& s : streams) {
        const auto it = stats.find(s->name);
        const TimingRecognizer::Stats st =
            it == stats.end() ? TimingRecognizer::Stats{} : it->second;
        std::printf("%-8s %8d %9.2f %8.2f %11.2f %10lld\n", qPrintable(s->name), st.segments,
                    st.decodeSeconds, st.decodeSeconds / audioSeconds,
                    double(s->lastTranscriptAfterFlushMs) / 1000.0,
                    static_cast<long long>(s->transcripts.size()));
        ::testing::Test::RecordProperty(
            ("rtf_" + s->name).toStdString(),
            QString::number(st.decodeSeconds / audioSeconds, 'f', 2).toStdString());

        EXPECT_GE(st.segments, 2) << s->name.toStdString();
        EXPECT_FALSE(s->transcripts.isEmpty()) << s->name.toStdString();
        EXPECT_EQ(s->answers, 1) << s->name.toStdString();
        EXPECT_EQ(s->errors, 0) << s->name.toStdString();
        // Synthetic speech through the generic model is heard poorly, but some of the questions'
        // words must come through on every connection.
        const QString all = s->transcripts.join(u' ').toLower();
        int found = 0;
        for (const char* word : {"project", "performance", "service", "company", "work", "manager",
                                 "time", "difference", "process", "thread", "want", "why"})
            found += all.contains(QLatin1String(word)) ? 1 : 0;
        EXPECT_GE(found, 2) << s->name.toStdString() << ": " << all.toStdString();
    }
    std::fflush(stdout);
}
