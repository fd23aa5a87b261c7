#include "tests/bench/realtime_rig/realtime_load.h"

#include <QEventLoop>
#include <QNetworkRequest>
#include <QWebSocket>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tarvex::bench {

namespace {

// Often enough that a chunk leaves within a few milliseconds of its time.
constexpr int kTickMs = 5;

std::vector<qint64> sortedSince(const auto& events, qint64 fromMs) {
    std::vector<qint64> values;
    for (const auto& e : events)
        if (e.atMs >= fromMs) values.push_back(e.value);
    std::sort(values.begin(), values.end());
    return values;
}

}  // namespace

struct RealtimeLoad::Stream {
    int index = 0;
    QWebSocket socket;
    bool connected = false;
    bool closed = false;
    qint64 startMs = 0;
    qint64 sentChunks = 0;
    // When each transcript still owed was made due.
    std::deque<qint64> owed;
    qint64 nextAnswerMs = 0;
    int answersAsked = 0;
    std::map<std::string, qint64> answersOwed;
};

qint64 LoadWindow::delayPercentileMs(double p) const {
    if (transcriptDelaysMs.empty()) return 0;
    // Nearest rank.
    const double rank = std::ceil(p / 100.0 * double(transcriptDelaysMs.size()));
    const size_t i = size_t(std::clamp(rank, 1.0, double(transcriptDelaysMs.size()))) - 1;
    return transcriptDelaysMs[i];
}

RealtimeLoad::RealtimeLoad(StreamPlan plan, quint16 port) : plan_(std::move(plan)), port_(port) {
    clock_.start();
    pace_.setTimerType(Qt::PreciseTimer);
    pace_.setInterval(kTickMs);
    connect(&pace_, &QTimer::timeout, this, &RealtimeLoad::tick);
    pace_.start();
}

RealtimeLoad::~RealtimeLoad() {
    for (auto& stream : streams_) {
        stream->socket.disconnect();
        stream->socket.abort();
    }
}

void RealtimeLoad::runFor(std::chrono::milliseconds duration) {
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

int RealtimeLoad::addSessions(const std::vector<QByteArray>& authorizations,
                              std::chrono::milliseconds timeout) {
    const size_t first = streams_.size();
    for (const QByteArray& authorization : authorizations) {
        auto stream = std::make_unique<Stream>();
        stream->index = int(streams_.size());
        Stream* s = stream.get();
        connect(&s->socket, &QWebSocket::connected, this, [this, s] {
            s->connected = true;
            s->socket.sendTextMessage(plan_.sttConfig);
        });
        connect(&s->socket, &QWebSocket::disconnected, this, [this, s] {
            if (s->closed) return;
            s->closed = true;
            closes_.push_back(now());
        });
        connect(&s->socket, &QWebSocket::textMessageReceived, this,
                [this, s](const QString& frame) { onFrame(*s, frame); });
        QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(port_)));
        request.setRawHeader("Authorization", authorization);
        s->socket.open(request);
        streams_.push_back(std::move(stream));
    }
    QEventLoop loop;
    QTimer check;
    const qint64 deadline = now() + timeout.count();
    auto settled = [&] {
        return std::all_of(streams_.begin() + qsizetype(first), streams_.end(),
                           [](const auto& s) { return s->connected || s->closed; });
    };
    connect(&check, &QTimer::timeout, &loop, [&] {
        if (settled() || now() >= deadline) loop.quit();
    });
    check.start(20);
    if (!settled()) loop.exec();

    // Streaming starts a little later, the new streams spread over one chunk period as
    // independent clients would be; answers over one answer period.
    const qint64 begin = now() + 100;
    const size_t added = streams_.size() - first;
    int connectedNow = 0;
    for (size_t i = first; i < streams_.size(); ++i) {
        Stream& s = *streams_[i];
        const qint64 spread =
            qint64(i - first) * plan_.chunkMs / qint64(std::max<size_t>(added, 1));
        s.startMs = begin + spread;
        if (answerEvery_.count() > 0)
            s.nextAnswerMs = begin + qint64(i - first) * answerEvery_.count() /
                                         qint64(std::max<size_t>(added, 1));
        connectedNow += s.connected && !s.closed ? 1 : 0;
    }
    return connectedNow;
}

void RealtimeLoad::tick() {
    const qint64 t = now();
    for (auto& stream : streams_) sendDue(*stream, t);
}

void RealtimeLoad::sendDue(Stream& s, qint64 t) {
    if (!s.connected || s.closed || s.startMs == 0) return;
    qint64 due = s.startMs + s.sentChunks * plan_.chunkMs;
    while (due <= t) {
        const size_t n = plan_.frames.size();
        s.socket.sendTextMessage(plan_.frames[size_t(s.sentChunks % qint64(n))]);
        const qint64 sentAt = now();
        sendLags_.push_back({sentAt, sentAt - due});
        for (int k = plan_.transcriptsAfter(s.sentChunks); k > 0; --k) s.owed.push_back(sentAt);
        ++s.sentChunks;
        due += plan_.chunkMs;
    }
    if (answerEvery_.count() > 0 && s.nextAnswerMs <= t) {
        const std::string id =
            "s" + std::to_string(s.index) + "-" + std::to_string(s.answersAsked++);
        const nlohmann::ordered_json ask{
            {"type", "get_answer"},
            {"language", "en"},
            {"request_id", id},
            {"context", nlohmann::json::array({{{"speaker", "interviewer"},
                                                {"text", "Why do you want this job?"}}})}};
        s.socket.sendTextMessage(QString::fromStdString(ask.dump()));
        s.answersOwed[id] = now();
        s.nextAnswerMs += answerEvery_.count();
    }
}

void RealtimeLoad::onFrame(Stream& s, const QString& frame) {
    const qint64 t = now();
    const auto message = nlohmann::json::parse(frame.toStdString(), nullptr, false);
    if (!message.is_object()) return;
    const std::string type = message.value("type", "");
    if (type == "transcript") {
        if (trace_)
            std::printf("# %lld ms, stream %d: %s (%zu owed, the oldest since %lld ms)\n",
                        static_cast<long long>(t), s.index, message.value("text", "").c_str(),
                        s.owed.size(),
                        static_cast<long long>(s.owed.empty() ? -1 : s.owed.front()));
        if (s.owed.empty()) {
            unexpected_.push_back({t, 1});
            return;
        }
        delays_.push_back({t, t - s.owed.front()});
        s.owed.pop_front();
    } else if (type == "answer") {
        const auto it = s.answersOwed.find(message.value("request_id", ""));
        if (it == s.answersOwed.end()) return;
        answerDelays_.push_back({t, t - it->second});
        s.answersOwed.erase(it);
    } else if (type == "error") {
        errors_.emplace_back(t, QString::fromStdString(message.value("error", "")));
    }
}

LoadWindow RealtimeLoad::window(qint64 fromMs, qint64 boundMs) const {
    LoadWindow w;
    const qint64 t = now();
    for (const auto& s : streams_) {
        if (s->connected && !s->closed) ++w.sessions;
        if (!s->owed.empty()) {
            const qint64 age = t - s->owed.front();
            w.oldestOwedMs = std::max(w.oldestOwedMs, age);
            for (qint64 due : s->owed) w.overdue += t - due > boundMs ? 1 : 0;
        }
    }
    w.transcriptDelaysMs = sortedSince(delays_, fromMs);
    w.answerDelaysMs = sortedSince(answerDelays_, fromMs);
    const std::vector<qint64> lags = sortedSince(sendLags_, fromMs);
    w.sendLagMs = lags.empty() ? 0 : lags.back();
    w.unexpectedTranscripts = int(sortedSince(unexpected_, fromMs).size());
    for (const auto& [at, text] : errors_) {
        if (at < fromMs) continue;
        if (w.errors++ == 0) w.firstError = text;
    }
    w.closed =
        int(std::count_if(closes_.begin(), closes_.end(), [&](qint64 at) { return at >= fromMs; }));
    // The backlog's trend: slope of delay against arrival time.
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const Event& e : delays_) {
        if (e.atMs < fromMs) continue;
        const double x = double(e.atMs - fromMs) / 1000.0, y = double(e.value) / 1000.0;
        n += 1;
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double denominator = n * sxx - sx * sx;
    w.delaySlope = n >= 3 && denominator > 0 ? (n * sxy - sx * sy) / denominator : 0;
    return w;
}

}  // namespace tarvex::bench
