#include "windows_microphone_consent.h"

#include <QSettings>

namespace tarvex {

namespace {

const QString kConsentStore = QStringLiteral(
    "\\Software\\Microsoft\\Windows\\CurrentVersion\\CapabilityAccessManager\\ConsentStore\\"
    "microphone");

}  // namespace

bool windowsMicrophoneConsentGranted(const RegistryStringReader& read) {
    const QString value = QStringLiteral("Value");
    const QString switches[] = {
        QStringLiteral("HKEY_LOCAL_MACHINE") + kConsentStore,
        QStringLiteral("HKEY_CURRENT_USER") + kConsentStore,
        QStringLiteral("HKEY_CURRENT_USER") + kConsentStore + QStringLiteral("\\NonPackaged"),
    };
    for (const QString& key : switches) {
        if (read(key, value).trimmed().compare(QStringLiteral("Deny"), Qt::CaseInsensitive) == 0)
            return false;
    }
    return true;
}

bool systemMicrophoneConsentGranted() {
#ifdef Q_OS_WIN
    return windowsMicrophoneConsentGranted([](const QString& keyPath, const QString& name) {
        QSettings key(keyPath, QSettings::Registry64Format);
        return key.value(name).toString();
    });
#else
    return true;
#endif
}

}  // namespace tarvex
