#include "tests/bench/realtime_rig/bench_server.h"

#include <QDeadlineTimer>
#include <QFile>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>

namespace tarvex::bench {

namespace {

// Password hashing takes a while per account; a few at a time fill the cores without
// queueing more memory-hungry hashes than they can run.
constexpr int kParallelCommands = 2;

std::string failureOf(QProcess& process, const QStringList& arguments) {
    return (arguments.join(' ') + QStringLiteral(": ") +
            QString::fromLocal8Bit(process.readAllStandardError()).trimmed())
        .toStdString();
}

}  // namespace

BenchServer::BenchServer(QString binary)
    : binary_(std::move(binary)), data_(dir_.filePath(QStringLiteral("data"))) {
    // To a file, not a pipe: a pipe nobody reads during the run would stop the server once full.
    process_.setStandardErrorFile(dir_.filePath(QStringLiteral("server.log")));
}

BenchServer::~BenchServer() {
    stop();
}

std::vector<QByteArray> BenchServer::createAccounts(int count) {
    std::vector<QString> names;
    for (int i = 0; i < count; ++i) names.push_back(QStringLiteral("bench%1").arg(nextAccount_++));
    // Each step runs for every name, a few processes at a time.
    auto runAll = [&](const std::function<QStringList(const QString&)>& arguments,
                      const QByteArray& input, std::vector<QByteArray>* outputs) {
        for (size_t first = 0; first < names.size();) {
            // The first command runs alone: two processes setting up a fresh account database at
            // once trip over each other's schema changes.
            const size_t end = std::min(names.size(), first == 0 ? 1 : first + kParallelCommands);
            std::vector<std::unique_ptr<QProcess>> batch;
            for (size_t i = first; i < end; ++i) {
                auto p = std::make_unique<QProcess>();
                p->start(binary_, QStringList{"--data-dir", data_} + arguments(names[i]));
                p->write(input);
                p->closeWriteChannel();
                batch.push_back(std::move(p));
            }
            for (size_t k = 0; k < batch.size(); ++k) {
                QProcess& p = *batch[k];
                const QStringList args = arguments(names[first + k]);
                if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit ||
                    p.exitCode() != 0)
                    throw std::runtime_error(failureOf(p, args));
                if (outputs) outputs->push_back(p.readAllStandardOutput().trimmed());
            }
            first = end;
        }
    };
    runAll(
        [](const QString& name) {
            return QStringList{"--create-user", name};
        },
        "bench password long enough\n", nullptr);
    std::vector<QByteArray> tokens;
    runAll([](const QString& name) { return QStringList{"--issue-token", name}; }, {}, &tokens);
    std::vector<QByteArray> headers;
    for (const QByteArray& token : tokens) headers.push_back("Bearer " + token);
    return headers;
}

void BenchServer::start(const QStringList& extra) {
    process_.start(binary_, QStringList{"--listen", "127.0.0.1:0", "--data-dir", data_} + extra);
    const QDeadlineTimer deadline(30000);
    while (!process_.canReadLine() && process_.state() != QProcess::NotRunning &&
           !deadline.hasExpired())
        process_.waitForReadyRead(100);
    const QByteArray line = process_.readLine().trimmed();
    if (!line.startsWith("listening on "))
        throw std::runtime_error("tarvex-server did not start: " +
                                 standardError().trimmed().toStdString());
    port_ = quint16(line.mid(line.lastIndexOf(':') + 1).toUInt());
}

void BenchServer::stop() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(10000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

QByteArray BenchServer::standardError() const {
    QFile log(dir_.filePath(QStringLiteral("server.log")));
    if (!log.open(QIODevice::ReadOnly)) return {};
    return log.readAll().right(4000);
}

}  // namespace tarvex::bench
