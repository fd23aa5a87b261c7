// A sign-in token handed to the program on its command line or in its environment is kept for
// the start and is gone from what other processes can read.
#include "host/start/sign_in_handover.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

namespace {

struct ProbeReport {
    QString changed;
    QString kept;
    QString environment;
    QStringList cmdline;
};

ProbeReport runProbe(const QStringList& arguments, const QString& environmentToken = {}) {
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QString::fromLatin1(tarvex::host::kSignInTokenVariable));
    if (!environmentToken.isNull())
        env.insert(QString::fromLatin1(tarvex::host::kSignInTokenVariable), environmentToken);
    probe.setProcessEnvironment(env);
    probe.start(QStringLiteral(TARVEX_SIGN_IN_HANDOVER_PROBE), arguments);
    EXPECT_TRUE(probe.waitForFinished(30000));
    EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    const QStringList lines = QString::fromLocal8Bit(probe.readAllStandardOutput()).split('\n');
    ProbeReport report;
    const qsizetype cmdline = lines.indexOf(QStringLiteral("cmdline:"));
    EXPECT_GE(cmdline, 3);
    if (cmdline < 3) return report;
    report.changed = lines[0].section(':', 1);
    report.kept = lines[1].section(':', 1);
    report.environment = lines[2].section(':', 1);
    report.cmdline = lines.mid(cmdline + 1);
    if (!report.cmdline.isEmpty() && report.cmdline.back().isEmpty()) report.cmdline.removeLast();
    return report;
}

}  // namespace

TEST(SignInHandover, ATokenInTheArgumentsIsKeptButGoneFromTheCommandLine) {
    const QString token = QStringLiteral("aGVhZA.eyJzdWIiOiJkZW1vIn0.c2lnbmF0dXJl");
    const QStringList arguments = {
        QStringLiteral("--first"),
        QStringLiteral("  tarvex://auth/callback?state=s1&token=%1  ").arg(token),
        QStringLiteral("https://example.com/page?token=not-a-sign-in"),
        QStringLiteral("tarvex-moxel://auth/callback/more?token=%1%2E2").arg(token),
    };
    const ProbeReport report = runProbe(arguments);
    EXPECT_EQ(report.kept, token) << "the start still imports the first token";
    EXPECT_EQ(report.changed, QStringLiteral("2"));
    ASSERT_EQ(report.cmdline.size(), 5) << report.cmdline.join('|').toStdString();
    const QString shown = report.cmdline.join('\n');
    EXPECT_FALSE(shown.contains(QStringLiteral("aGVhZA"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("c2lnbmF0dXJl"))) << shown.toStdString();
    EXPECT_EQ(report.cmdline[1], QStringLiteral("--first"));
    EXPECT_TRUE(report.cmdline[2].startsWith(QStringLiteral("  tarvex://auth/callback?***")));
    EXPECT_EQ(report.cmdline[2].size(), arguments[1].size()) << "the argument keeps its length";
    EXPECT_EQ(report.cmdline[3], arguments[2]) << "an argument that is no sign-in link is left";
    EXPECT_TRUE(
        report.cmdline[4].startsWith(QStringLiteral("tarvex-moxel://auth/callback/more?*")));
}

TEST(SignInHandover, ATokenInTheEnvironmentIsKeptAndNotPassedOn) {
    const QString token = QStringLiteral("aGVhZA.Ym9keQ.c2ln+/=&x");
    const ProbeReport report =
        runProbe({QStringLiteral("--other")}, QStringLiteral(" %1 ").arg(token));
    EXPECT_EQ(report.kept, token) << "read exactly, whatever characters it holds";
    EXPECT_EQ(report.environment, QStringLiteral("unset"));
    EXPECT_EQ(report.changed, QStringLiteral("0"));
    EXPECT_FALSE(report.cmdline.join('\n').contains(QStringLiteral("aGVhZA")));
}

TEST(SignInHandover, NoTokenAnywhereKeepsNothing) {
    const ProbeReport report =
        runProbe({QStringLiteral("tarvex://auth/callback?token=%20")}, QString());
    EXPECT_EQ(report.kept, QString());
    EXPECT_EQ(report.changed, QStringLiteral("0"));
    EXPECT_EQ(report.cmdline.value(1), QStringLiteral("tarvex://auth/callback?token=%20"));
}
