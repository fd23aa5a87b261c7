#include "app/platform/preferences/preferences_store.h"
#include "app/platform/secrets/keychain_secret_store.h"
#include "tests/support/await.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace tarvex;
using tarvex::test::await;

// The test environment points D-Bus at nowhere, so no credential store answers
// and the owner-only file must take the secret.
TEST(KeychainSecretStore, FallsBackToTheOwnerOnlyFileAndNeverLogsTheSecret) {
    QTemporaryDir dir;
    auto prefs = std::make_shared<PreferencesStore>(dir.filePath("tarvex.ini"));
    KeychainSecretStore store("tarvex-test", prefs);

    static QStringList* logs = nullptr;
    QStringList captured;
    logs = &captured;
    auto previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& m) { logs->append(m); });

    const QString secret = "header.payload.signature-0123456789";
    EXPECT_TRUE(await(store.write("tarvex.token", secret)));
    EXPECT_EQ(await(store.read("tarvex.token")), secret);
    EXPECT_EQ(captured.filter("[secret_store]").size(), 1) << "the fallback is announced once";
    KeychainSecretStore other("tarvex-test", prefs);
    EXPECT_EQ(await(other.read("tarvex.token")), secret) << "another instance reads it back";
    qInstallMessageHandler(previous);

    const auto perms = QFile::permissions(prefs->filePath());
    EXPECT_FALSE(perms & (QFileDevice::ReadGroup | QFileDevice::ReadOther));
    for (const QString& line : captured) EXPECT_FALSE(line.contains(secret)) << line.toStdString();

    EXPECT_TRUE(await(store.remove("tarvex.token")));
    EXPECT_EQ(await(store.read("tarvex.token")), std::nullopt);
    EXPECT_FALSE(prefs->contains("tarvex.token"));
}
