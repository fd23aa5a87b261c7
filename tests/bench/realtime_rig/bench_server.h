#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <vector>

namespace tarvex::bench {

// A tarvex-server process of its own for a benchmark: a fresh data folder, accounts made and
// tokens issued by the program's own commands, as an operator would.
class BenchServer {
public:
    explicit BenchServer(QString binary);
    // Stops the server (SIGTERM) if it runs.
    ~BenchServer();

    BenchServer(const BenchServer&) = delete;
    BenchServer& operator=(const BenchServer&) = delete;

    // Creates `count` accounts and returns an "Authorization" header value for each; throws
    // std::runtime_error when a command fails.
    std::vector<QByteArray> createAccounts(int count);

    // Starts listening on a free loopback port with `extra` options; throws std::runtime_error
    // with the server's own words when it does not come up.
    void start(const QStringList& extra);
    void stop();

    quint16 port() const { return port_; }
    qint64 pid() const { return process_.processId(); }
    bool running() const { return process_.state() == QProcess::Running; }
    // The end of what the server wrote on standard error.
    QByteArray standardError() const;

private:
    QString binary_;
    QTemporaryDir dir_;
    QString data_;
    QProcess process_;
    quint16 port_ = 0;
    int nextAccount_ = 0;
};

}  // namespace tarvex::bench
