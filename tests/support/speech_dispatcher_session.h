#pragma once

#include "tests/support/await.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <chrono>

namespace tarvex::test {

// A private speech-dispatcher for one test suite: its own socket, configuration
// and logs in a temporary directory, so the tests neither need nor disturb the
// user's session. Audio goes to the PulseAudio server named by PULSE_SERVER
// when one answers (scripts/test starts a private one with null sinks), else to
// libao's null driver, which consumes the samples at once. Either way the text
// is really synthesised by espeak-ng and the end of speech is reported back.
class SpeechDispatcherSession {
public:
    enum class Audio { pulse, null, deadPulse };

    SpeechDispatcherSession() = default;
    ~SpeechDispatcherSession() { stop(); }
    SpeechDispatcherSession(const SpeechDispatcherSession&) = delete;
    SpeechDispatcherSession& operator=(const SpeechDispatcherSession&) = delete;

    // Why this machine cannot run one; empty when it can.
    static QString missingPrerequisite() {
        if (QStandardPaths::findExecutable(QStringLiteral("speech-dispatcher")).isEmpty())
            return QStringLiteral("speech-dispatcher is not installed");
        if (!QFile::exists(QStringLiteral("/usr/lib/speech-dispatcher-modules/sd_espeak-ng")))
            return QStringLiteral("the espeak-ng module of speech-dispatcher is not installed");
        return {};
    }

    // The audio output a healthy session should use here.
    static Audio workingAudio() {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER")) return Audio::null;
        QProcess pactl;
        pactl.start(QStringLiteral("pactl"), {QStringLiteral("info")});
        const bool answers = pactl.waitForFinished(5000) &&
                             pactl.exitStatus() == QProcess::NormalExit && pactl.exitCode() == 0;
        return answers ? Audio::pulse : Audio::null;
    }

    // Starts the daemon and waits until its socket exists; the error text is
    // empty on success. With deadPulse it talks to a PulseAudio that is not
    // there: it accepts text but never finishes speaking it.
    QString start(Audio audio) {
        if (!dir_.isValid()) return QStringLiteral("no temporary directory");
        const QString root = dir_.path();
        QFile::setPermissions(
            root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QDir(root).mkpath(QStringLiteral("config/speech-dispatcher"));
        QDir(root).mkpath(QStringLiteral("runtime"));
        QFile::setPermissions(root + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ExeOwner);

        QString output = QStringLiteral("pulse");
        if (audio == Audio::null) output = QStringLiteral("libao");
        writeFile(root + "/config/speech-dispatcher/speechd.conf",
                  QStringLiteral("AudioOutputMethod \"%1\"\nDefaultModule espeak-ng\nLogLevel 3\n")
                      .arg(output));
        // libao reads its driver from ~/.libao.
        writeFile(root + "/.libao", QStringLiteral("default_driver=null\n"));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), root);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + "/config");
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + "/runtime");
        if (audio == Audio::deadPulse) {
            env.insert(QStringLiteral("PULSE_SERVER"), "unix:" + root + "/no-pulse-here");
            env.remove(QStringLiteral("PULSE_CLIENTCONFIG"));
        }
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.setStandardOutputFile(root + "/daemon.out");
        process_.start(
            QStringLiteral("speech-dispatcher"),
            {QStringLiteral("--run-single"), QStringLiteral("--communication-method"),
             QStringLiteral("unix_socket"), QStringLiteral("--socket-path"), socketPath(),
             QStringLiteral("--timeout"), QStringLiteral("0"), QStringLiteral("--log-dir"), root});
        if (!process_.waitForStarted(10000))
            return QStringLiteral("speech-dispatcher did not start");
        const bool ready = runUntil(
            [this] {
                return QFile::exists(socketPath()) || process_.state() == QProcess::NotRunning;
            },
            std::chrono::seconds(30));
        if (!ready || !QFile::exists(socketPath()))
            return QStringLiteral("speech-dispatcher did not open its socket; its log is in ") +
                   root;
        return {};
    }

    void stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        // A daemon stuck on a dead audio output ignores SIGTERM.
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }

    QString socketPath() const { return dir_.filePath(QStringLiteral("speechd.sock")); }
    // What SPEECHD_ADDRESS must hold for clients to reach this daemon.
    QByteArray address() const { return "unix_socket:" + socketPath().toUtf8(); }
    QString logDir() const { return dir_.path(); }

private:
    static void writeFile(const QString& path, const QString& text) {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(text.toUtf8());
    }

    QTemporaryDir dir_;
    QProcess process_;
};

}  // namespace tarvex::test
